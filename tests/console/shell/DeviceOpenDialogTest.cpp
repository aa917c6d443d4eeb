// What the main window's device dialog shows for each of its questions and keeps afterwards,
// also when the dialog ends in an error.
#include "console/shell/DeviceOpenDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace console;

namespace {

using State = DeviceOpenDialog::State;

const std::string kDevices = "Console Files (CNS*.dcn)|Cns*.dcn;CNS*.dcn;Cns*.DCN;CNS*.DCN";
const std::string kEcuDevices = "Console Files (Cns*.DCN)|Cns*.dcn;CNS*.dcn;Cns*.DCN;CNS*.DCN";
const std::string kMessages = "File *.dvl|*.lng;*.DVL";
const std::string kMaps = "Mappa Files (*.mpp)|*.mpp;*.MPP";

struct QuestionRow {
    const char* name;
    std::function<std::optional<std::string>(DeviceOpenDialog&)> ask;
    State shown;
    State after;
};

TEST(DeviceOpenDialog, EachQuestionShowsItsFilterAndKeepsWhatItShould) {
    // Each row asks after "Modello..." titled "Model" was cancelled with a file name left over.
    const State before{"Model", kDevices, ""};
    const QuestionRow rows[] = {
        {"Modello",
         [](DeviceOpenDialog& d) { return d.AskForDevice("Device?"); },
         {"Device?", kDevices, ""},
         {"Device?", kDevices, ""}},
        {"the ECU's device file",
         [](DeviceOpenDialog& d) { return d.AskForEcuDevice(); },
         {"Model", kEcuDevices, ""},
         before},
        {"a message file",
         [](DeviceOpenDialog& d) { return d.AskForMessages(); },
         {"", kMessages, ""},
         before},
        {"a map file",
         [](DeviceOpenDialog& d) { return d.AskForMap("Map?"); },
         {"Map?", kMaps, ""},
         {"Map?", kDevices, ""}},
    };
    for (const bool fails : {false, true}) {
        for (const QuestionRow& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (fails ? ", the dialog fails" : ""));
            std::vector<State> shown;
            bool failing = false;
            DeviceOpenDialog dialog([&](const State& state) -> std::optional<std::string> {
                shown.push_back(state);
                if (failing)
                    throw std::runtime_error("no dialog");
                return "/picked/" + state.title;
            });
            EXPECT_EQ(dialog.Current(), (State{"Seleziona Dispositivo", kDevices, ""}));
            EXPECT_EQ(dialog.AskForDevice("Model"), "/picked/Model");
            ASSERT_EQ(dialog.Current(), before);

            failing = fails;
            if (fails) {
                EXPECT_THROW(row.ask(dialog), std::runtime_error);
            } else {
                EXPECT_EQ(row.ask(dialog), "/picked/" + row.shown.title);
            }
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1], row.shown);
            EXPECT_EQ(dialog.Current(), row.after);
        }
    }
}

TEST(DeviceOpenDialog, ACancelledQuestionGivesNoFile) {
    DeviceOpenDialog dialog([](const State&) { return std::nullopt; });
    EXPECT_EQ(dialog.AskForEcuDevice(), std::nullopt);
    EXPECT_EQ(dialog.AskForMessages(), std::nullopt);
    EXPECT_EQ(dialog.Current(), (State{"Seleziona Dispositivo", kDevices, ""}));
}

} // namespace
