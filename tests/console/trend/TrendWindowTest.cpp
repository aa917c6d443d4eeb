// The Trend page and the recordings viewer in the main window, the console running against
// ecusim on a pseudo-terminal and its data logger writing real files.

#include "tests/console/shell/MainFormRig.h"

#include "console/display/RecordingViewer.h"
#include "console/display/TrendChart.h"
#include "console/display/TrendPage.h"
#include "console/live/PacchettoCons.h"
#include "console/live/Variabile.h"
#include "console/messages/AddedMessages.h"
#include "platform/FormatSettings.h"

#include "console/trend/CursorReadout.h"
#include "console/trend/NameAndUnit.h"
#include "tests/console/trend/PlotSegments.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

using namespace console;
using namespace platform;

namespace {

std::string Std(const QString& text) {
    return text.toStdString();
}

// The numbers of a data logger file as this test reads them: tab-separated, either separator.
struct FileNumbers {
    // Columns match by index: rows[r][c] belongs to names[c].
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
};

// The expected numbers come from this small reader and not from Recording, so that the viewer's
// parser is not checked against itself. The first line gives the names, each later one a row.
FileNumbers ReadNumbers(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    FileNumbers file;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // getline leaves the '\r' of "\r\n" behind. In a header that ends in a tab it would turn
        // up as one more name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::stringstream split(line);
        // getline gives no field after a final tab, so "a\tb\t" yields two names.
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (header) {
            file.names = fields;
            header = false;
            continue;
        }
        std::vector<double> row;
        for (std::string field : fields) {
            // With a point as the locale's separator, std::stod stops at a comma and would read
            // "12,5" as 12 without an error. On an empty field it throws, which ends the test.
            std::replace(field.begin(), field.end(), ',', '.');
            row.push_back(std::stod(field));
        }
        file.rows.push_back(row);
    }
    return file;
}

// Lines are split at every comma with no regard for quotes, so this suits only files whose names
// hold neither commas nor quotes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

class TrendWindowTest : public MainFormRig {
protected:
    void TearDown() override {
        Formats().decimalSeparator = '.';
        MainFormRig::TearDown();
    }
    void OpenWithDevice() {
        StartEcu();
        WriteSettingsFile(device, start / "English.dvl");
        Open();
        ASSERT_NE(form->Session().ConsolePacket(), nullptr);
    }
    TTrendPage* Page() const { return form->TrendPage(); }
    void ShowTrendPage() { form->findChild<QTabWidget*>("PageControl")->setCurrentWidget(Page()); }
    TRecordingViewer* Viewer() const { return form->findChild<TRecordingViewer*>(); }
    // Records about `frames` frames, then stops the console; the recording's two files.
    std::pair<std::string, std::string> Record(int frames) {
        StartConsole();
        Item("AvviaAcquisizione")->trigger();
        std::size_t before = Page()->Buffer()->Size();
        EXPECT_TRUE(WaitFor([&] { return Page()->Buffer()->Size() >= before + frames; }));
        Item("FermaAcquisizione")->trigger();
        EXPECT_TRUE(WaitFor([&] { return Item("AvviaAcquisizione")->isEnabled(); }));
        Item("FermaConsole")->trigger();
        EXPECT_FALSE(Running());
        std::string tut, med;
        for (const auto& entry : std::filesystem::directory_iterator(start / "DatiCons")) {
            const std::string path = entry.path().string();
            if (entry.path().extension() == ".tut")
                tut = path;
            else if (entry.path().extension() == ".med")
                med = path;
        }
        return {tut, med};
    }
};

TEST_F(TrendWindowTest, TrendPageBesideTheConsolePagePlotsTheLiveValues) {
    OpenWithDevice();
    auto* pages = form->findChild<QTabWidget*>("PageControl");
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->widget(0)->objectName(), "Console");
    EXPECT_EQ(pages->tabText(1).toStdString(), english[AddedMessage::TrendPage]);
    const PacchettoCons* packet = form->Session().ConsolePacket();
    TrendChart* chart = Page()->Chart();
    // By default the first four of the quantities the options show (here all twelve).
    ASSERT_EQ(packet->QuantityCount(), 12);
    ASSERT_EQ(chart->SeriesCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chart->Line(i)->name().toStdString(), packet->QuantityAt(i)->Name());
        EXPECT_EQ(chart->ValueAxis(i)->range().lower,
                  std::min(packet->QuantityAt(i)->Min(), packet->QuantityAt(i)->Max()));
        EXPECT_EQ(chart->ValueAxis(i)->range().upper,
                  std::max(packet->QuantityAt(i)->Min(), packet->QuantityAt(i)->Max()));
    }

    ShowTrendPage();
    StartConsole();
    ASSERT_TRUE(WaitFor([&] { return chart->Points(0).size() >= 5; }));
    // Each point drawn is a value a frame had, at the time that frame was accepted.
    const TrendBuffer* buffer = Page()->Buffer();
    for (int s : {0, 3}) {
        for (const QPointF& p : chart->Points(s)) {
            bool found = false;
            for (std::size_t i = 0; i < buffer->Size() && !found; ++i)
                found = buffer->Value(s, i) == p.y();
            EXPECT_TRUE(found) << s << " " << p.y();
            EXPECT_LE(p.x(), 0);
        }
    }
    // The frames come some 20 ms apart, and the time stamps say so.
    ASSERT_TRUE(WaitFor([&] { return buffer->Size() >= 30; }));
    const double spacing = (buffer->Time(buffer->Size() - 1) - buffer->Time(0)) /
                           static_cast<double>(buffer->Size() - 1);
    EXPECT_GT(spacing, 0.010);
    EXPECT_LT(spacing, 0.060);

    // Paused, the plot stands while the frames go on.
    Button("TrendPause")->click();
    QApplication::processEvents();
    const QList<QPointF> frozen = chart->Points(0);
    const std::size_t held = buffer->Size() + buffer->Dropped();
    ASSERT_TRUE(WaitFor([&] { return buffer->Size() + buffer->Dropped() >= held + 10; }));
    EXPECT_EQ(chart->Points(0), frozen);
    Button("TrendPause")->click();
    ASSERT_TRUE(WaitFor([&] { return chart->Points(0) != frozen; }));
    Item("FermaConsole")->trigger();
    EXPECT_FALSE(Running());
}

TEST_F(TrendWindowTest, NoLineAcrossTheOptionsDialogOrAStopAndTheReadoutOnlyOnTheLines) {
    OpenWithDevice();
    ShowTrendPage();
    TTrendPage* page = Page();
    const TrendBuffer* buffer = page->Buffer();
    auto frames = [&] { return buffer->Size() + buffer->Dropped(); };
    auto waitFrames = [&](std::size_t more) {
        const std::size_t before = frames();
        ASSERT_TRUE(WaitFor([&] { return frames() >= before + more; }));
    };
    StartConsole();
    waitFrames(30);
    // The options dialog holds the run for 600 ms.
    const std::size_t beforeDialog = frames();
    QTimer::singleShot(600, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    Item("Opzioni")->trigger();
    waitFrames(30);
    // A stop, and a start at once.
    Item("FermaConsole")->trigger();
    ASSERT_FALSE(Running());
    const std::size_t atStop = frames();
    StartConsole();
    waitFrames(30);
    page->Redraw();

    // The frame after the longest gap (the dialog's) and the first after the stop begin runs.
    std::size_t afterDialog = 0;
    double longest = 0;
    for (std::size_t i = beforeDialog - buffer->Dropped(); i < atStop - buffer->Dropped(); ++i)
        if (i > 0 && buffer->Time(i) - buffer->Time(i - 1) > longest) {
            longest = buffer->Time(i) - buffer->Time(i - 1);
            afterDialog = i;
        }
    EXPECT_GT(longest, 0.5);
    EXPECT_TRUE(buffer->StartsRun(afterDialog));
    EXPECT_TRUE(buffer->StartsRun(atStop - buffer->Dropped()));
    std::size_t runs = 0;
    for (std::size_t i = 0; i < buffer->Size(); ++i)
        runs += buffer->StartsRun(i) ? 1 : 0;
    EXPECT_GE(runs, 3u);

    // Every series is drawn in as many stretches as there are runs (a stall of the loaded
    // machine may add one), and no line crosses the dialog's time.
    TrendChart* chart = page->Chart();
    const PacchettoCons* packet = form->Session().ConsolePacket();
    std::vector<CursorReadout::Entry> nothing;
    for (int q : page->Chosen()) {
        const QuantityLabel label = NameAndUnit(packet->QuantityAt(q)->Name());
        nothing.push_back({label.name, label.unit, std::nan(""), packet->DecimalsAt(q)});
    }
    for (int s = 0; s < chart->SeriesCount(); ++s)
        EXPECT_EQ(Segments(chart->Points(s)).size(), runs) << s;
    const auto segments = Segments(chart->Points(0));
    auto* readout = page->findChild<QLabel*>("TrendCursor");
    auto readAt = [&](double t) {
        chart->MoveCursor(t);
        return readout->text().toStdString();
    };
    // The widest gap between two stretches is the dialog's: nothing is read out in it.
    std::size_t gap = 0;
    for (std::size_t k = 1; k < segments.size(); ++k)
        if (segments[k].first - segments[k - 1].second >
            segments[gap + 1].first - segments[gap].second)
            gap = k - 1;
    ASSERT_GT(segments.size(), 1u);
    const double middle = (segments[gap].second + segments[gap + 1].first) / 2;
    EXPECT_EQ(readAt(middle), CursorReadout::Text("t =", middle, nothing));
    // Within a stretch every series has its value.
    const double within = (segments.back().first + segments.back().second) / 2;
    const std::string values = readAt(within);
    EXPECT_EQ(values.find("-   "), std::string::npos) << values;
    EXPECT_NE(values.back(), '-') << values;

    // A stop on the console page leaves the plot as a stop on this page does: standing at the
    // stop, the newest frame at its right edge; then nothing is read out after it.
    form->findChild<QTabWidget*>("PageControl")->setCurrentIndex(0);
    Item("FermaConsole")->trigger();
    ASSERT_FALSE(Running());
    QTest::qWait(1000);
    ShowTrendPage();
    QApplication::processEvents();
    const double newest = chart->Points(0).back().x();
    // (The stop sequence takes its time after the last frame; a second later it would be -1.)
    EXPECT_GT(newest, -0.8);
    EXPECT_EQ(readAt(newest + 0.2), CursorReadout::Text("t =", newest + 0.2, nothing));
}

TEST_F(TrendWindowTest, PictureOfARecordingHasItsTitleAndNamedAxes) {
    OpenWithDevice();
    const auto [tut, med] = Record(30);
    ASSERT_FALSE(med.empty());
    form->OpenRecording(med);
    TRecordingViewer* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    viewer->SetPlotted({0, 1});
    // The name tells the start: "_Data" + ddmmyyyy + hhnnss.
    const std::string stem = std::filesystem::path(med).stem().string();
    const std::string date = stem.substr(5, 2) + "/" + stem.substr(7, 2) + "/" + stem.substr(9, 4);
    const std::string time =
        stem.substr(13, 2) + ":" + stem.substr(15, 2) + ":" + stem.substr(17, 2);
    EXPECT_EQ(viewer->PictureTitle(), stem + ".med   " + date + " " + time);

    const std::string png = start / "picture.png";
    ASSERT_TRUE(viewer->ExportPng(png));
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    // At least 1600 × 900, room for the named axes and the plot between them.
    EXPECT_EQ(image.size(), QSize(std::max(viewer->Chart()->width(), 1600),
                                  std::max(viewer->Chart()->height(), 900)));
    // The title's rows above the plot hold dark text pixels; the window's own plot does not.
    auto darkIn = [](const QImage& picture, int rows) {
        int dark = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 96 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(darkIn(image, 20), 50);
    EXPECT_EQ(darkIn(viewer->Chart()->toPixmap().toImage(), 8), 0);
    // On the window the axes carry the unit only; the picture named them, and gave them back.
    const PacchettoCons* packet = form->Session().ConsolePacket();
    const QuantityLabel first = NameAndUnit(packet->QuantityAt(0)->Name());
    EXPECT_EQ(viewer->Chart()->ValueAxis(0)->label().toStdString(), first.unit);
    EXPECT_EQ(viewer->Chart()->findChild<QCPTextElement*>("PictureTitle"), nullptr);

    // The cursor reads values on the lines, and nothing beyond the recording's last line.
    auto* readout = viewer->findChild<QLabel*>("RecordingCursor");
    const double last = viewer->Data().Time(viewer->Data().Rows() - 1);
    viewer->Chart()->MoveCursor(last / 2);
    EXPECT_EQ(readout->text().toStdString().find(" -"), std::string::npos)
        << readout->text().toStdString();
    viewer->Chart()->MoveCursor(last + 0.5);
    const QuantityLabel second = NameAndUnit(packet->QuantityAt(1)->Name());
    EXPECT_EQ(readout->text().toStdString(),
              CursorReadout::Text("t =", last + 0.5,
                                  {{first.name, first.unit, std::nan(""), -1},
                                   {second.name, second.unit, std::nan(""), -1}}));
    delete viewer;
}

// The fixture's helpers stay as they are, and the separator comes in as the parameter, so the
// whole body runs once for each.
class ViewerSeparatorTest : public TrendWindowTest, public ::testing::WithParamInterface<char> {};

TEST_P(ViewerSeparatorTest, ViewerPlotsExactlyTheLoggersNumbers) {
    {
        const char separator = GetParam();
        Formats().decimalSeparator = separator;
        OpenWithDevice();
        const auto [tut, med] = Record(60);
        ASSERT_FALSE(tut.empty());
        ASSERT_FALSE(med.empty());
        for (const std::string& file : {tut, med}) {
            SCOPED_TRACE(file);
            const FileNumbers numbers = ReadNumbers(file);
            ASSERT_GE(numbers.rows.size(), 2u);
            // A file written with ',' holds ',' indeed.
            std::ifstream in(file);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_NE(bytes.find(separator == ',' ? "," : "."), std::string::npos);

            const std::size_t askedBefore = dialogs.asked.size();
            form->OpenRecording(file);
            TRecordingViewer* viewer = Viewer();
            ASSERT_NE(viewer, nullptr);
            // A .med has its period, a .tut the one its index tells: nobody is asked, and the
            // axis is in seconds.
            EXPECT_EQ(dialogs.asked.size(), askedBefore);
            ASSERT_TRUE(viewer->Data().Period());
            EXPECT_EQ(viewer->Data().TimedBy(),
                      file == tut ? Recording::Timing::Index : Recording::Timing::AveragingPeriod);
            EXPECT_EQ(Std(viewer->Chart()->TimeAxis()->label()),
                      english[AddedMessage::TrendTimeAxis]);
            if (file == tut)
                viewer->SetPeriodMs(20);
            const double period = file == tut ? 0.02 : 0.1;
            viewer->SetTimeRange(-1, numbers.rows.size() * period + 1);
            TrendChart* chart = viewer->Chart();
            ASSERT_EQ(chart->SeriesCount(), static_cast<int>(numbers.names.size()));
            for (int c = 0; c < chart->SeriesCount(); ++c) {
                const QList<QPointF> points = chart->Points(c);
                ASSERT_EQ(points.size(), static_cast<qsizetype>(numbers.rows.size())) << c;
                for (std::size_t r = 0; r < numbers.rows.size(); ++r) {
                    EXPECT_EQ(points[static_cast<qsizetype>(r)].y(), numbers.rows[r][c]);
                    EXPECT_DOUBLE_EQ(points[static_cast<qsizetype>(r)].x(), r * period);
                }
            }

            // The CSV of a span of it: a time column, then the plotted columns' values.
            viewer->SetTimeRange(period * 1, period * 4);
            ASSERT_TRUE(viewer->ExportCsv(start / "span.csv"));
            const auto csv = ReadCsv(start / "span.csv");
            ASSERT_EQ(csv.size(), 5u);
            EXPECT_EQ(csv[0][0], english[AddedMessage::TrendTimeAxis]);
            EXPECT_EQ(csv[0][1], numbers.names[0]);
            for (std::size_t r = 1; r < csv.size(); ++r) {
                ASSERT_EQ(csv[r].size(), numbers.names.size() + 1);
                EXPECT_DOUBLE_EQ(std::stod(csv[r][0]), static_cast<double>(r) * period);
                // To the millisecond, as written.
                EXPECT_EQ(csv[r][0].size() - csv[r][0].find('.'), 4u) << csv[r][0];
                for (std::size_t c = 1; c < csv[r].size(); ++c)
                    EXPECT_EQ(std::stod(csv[r][c]), numbers.rows[r][c - 1]) << r << " " << c;
            }
            ASSERT_TRUE(viewer->ExportPng(start / "span.png"));
            EXPECT_GT(std::filesystem::file_size(start / "span.png"), 1000u);
            delete viewer;
        }
    }
}

// A .tut alone tells no period: the axis counts frames and the status says so, until a period
// is given. The CSV's offered name is the recording's; one typed without the suffix gets it.
TEST_F(TrendWindowTest, ATutAloneIsDrawnOverFramesAndItsCsvNamedAfterIt) {
    OpenWithDevice();
    const std::string tut = start / "_Data01022001040506.tut";
    std::ofstream(tut, std::ios::binary) << "Speed [rpm]\tLambda\t\r\n"
                                            "1500\t15,0\r\n1510\t0,95\r\n1520\t1,00\r\n";
    form->OpenRecording(tut);
    TRecordingViewer* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    auto* timing = viewer->findChild<QLabel*>("RecordingTiming");
    ASSERT_NE(timing, nullptr);
    EXPECT_FALSE(viewer->Data().Period());
    EXPECT_EQ(Std(viewer->Chart()->TimeAxis()->label()), english[AddedMessage::FrameAxis]);
    EXPECT_EQ(Std(timing->text()), english[AddedMessage::FramePeriodUnknown]);
    viewer->SetTimeRange(-1, 3);
    ASSERT_EQ(viewer->Chart()->Points(0).size(), 3);
    EXPECT_EQ(viewer->Chart()->Points(0)[2].x(), 2);

    dialogs.files.push_back(start / "speeds");
    viewer->findChild<QPushButton*>("ExportCsv")->click();
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().kind, "save");
    EXPECT_EQ(dialogs.asked.back().start, start / "_Data01022001040506.csv");
    EXPECT_EQ(ReadWholeFile(start / "speeds.csv"),
              english[AddedMessage::FrameAxis] +
                  ",Speed [rpm],Lambda\r\n0,1500,15.00\r\n1,1510,0.95\r\n2,1520,1.00\r\n");

    viewer->SetPeriodMs(20);
    EXPECT_EQ(Std(viewer->Chart()->TimeAxis()->label()), english[AddedMessage::TrendTimeAxis]);
    EXPECT_EQ(Std(timing->text()), "");
    EXPECT_DOUBLE_EQ(viewer->Chart()->Points(0)[2].x(), 0.04);
    delete viewer;
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, ViewerSeparatorTest, ::testing::Values(',', '.'),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores but no ',' or
                             // '.', so the separators are spelled out.
                             return std::string(info.param == ',' ? "Comma" : "Point");
                         });

// Each row's bytes fail in one way, and the message gives the file's name without its folder, the
// line, the cause and, for a bad number, the text itself.
TEST_F(TrendWindowTest, MalformedRecordingsAreToldByLineAndNothingElseBreaks) {
    OpenWithDevice();
    const struct {
        const char* name;
        const char* bytes;
        std::string text;
    } table[] = {
        {"_Data01.tut", "a\tb\t\r\n1,5\t2\r\n3\r\n",
         "_Data01.tut, line 3: " + english[AddedMessage::RecordingShortLine]},
        {"_Data02.med", "a\tb\t\r\n1\t2\r\n1\t2x\r\n",
         "_Data02.med, line 3: " + english[AddedMessage::RecordingNotANumber] + " '2x'"},
        {"_Data03.tut", "", "_Data03.tut, line 1: " + english[AddedMessage::RecordingEmpty]},
        {"_Data04.tut", "a\t\r\n1\t2\r\n",
         "_Data04.tut, line 2: " + english[AddedMessage::RecordingLongLine]},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        std::ofstream(start / row.name, std::ios::binary) << row.bytes;
        // The answer to the file dialog is queued before the menu item is triggered, because the
        // dialog is answered while the trigger runs.
        dialogs.files.push_back(start / row.name);
        Item("ApriRegistrazione")->trigger();
        EXPECT_EQ(Viewer(), nullptr);
        ASSERT_FALSE(dialogs.asked.empty());
        EXPECT_EQ(dialogs.asked.back().kind, "message");
        EXPECT_EQ(dialogs.asked.back().text, row.text);
        EXPECT_EQ(dialogs.asked.back().icon, Dialogs::Icon::Error);
    }
    // A file that is not there names the file and the cause.
    dialogs.files.push_back(start / "gone.tut");
    Item("ApriRegistrazione")->trigger();
    // Here the whole path is shown, with the system's own words for the error and no line number,
    // since no line was read.
    EXPECT_EQ(dialogs.asked.back().text, english[AddedMessage::RecordingCannotRead] +
                                             start / "gone.tut" + ": No such file or directory");

    // The console is untouched: it starts, streams and stops as before, and a good recording
    // still opens.
    StartConsole();
    Item("FermaConsole")->trigger();
    std::ofstream(start / "_Data05.med", std::ios::binary) << "a\tb\t\r\n1\t2\r\n3\t4\r\n";
    dialogs.files.push_back(start / "_Data05.med");
    Item("ApriRegistrazione")->trigger();
    ASSERT_NE(Viewer(), nullptr);
    // Two lines of values follow the header, which is not counted as a row.
    EXPECT_EQ(Viewer()->Data().Rows(), 2u);
}

} // namespace
