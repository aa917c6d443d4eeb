#pragma once

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The programs as a station runs them, in a folder of the station's own; needs DRAVINA_PATH
// and DRAVINA_DATA_DIR.

inline std::string S(const QJsonValue& value) {
    return value.toString().toStdString();
}

inline QJsonObject Json(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// A file's SHA-256 as 64 lower-case hex digits.
inline std::string Sha256(const std::string& path) {
    return QCryptographicHash::hash(QByteArray::fromStdString(ReadWholeFile(path)),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

inline const std::string kDevice = "CNS_DEMO0001$01.DCN";

// A station's folder: its own user folders (so its store is the default one in them), the
// messages, the sample device and a program image.
class Station {
public:
    Station() {
        for (const char* file : {"English.dvl", kDevice.c_str()})
            std::filesystem::copy_file(std::string(DRAVINA_DATA_DIR) + "/" + file, folder / file);
    }

    ProgramRun Run(const char* program, std::vector<std::string> args,
                   RunSetting setting = {}) const {
        args.insert(args.begin(), program);
        setting.folder = folder.Path();
        setting.set = {{"XDG_DATA_HOME", folder / "data"}, {"XDG_CONFIG_HOME", folder / "config"}};
        setting.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        return RunProgram(args, setting);
    }
    // `dravina history --json` with `filter`: its records, newest first.
    std::vector<QJsonObject> History(std::vector<std::string> filter = {}) const {
        filter.insert(filter.begin(), {"history", "--json"});
        const ProgramRun run = Run(DRAVINA_PATH, filter);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<QJsonObject> records;
        for (const QJsonValue& record : Json(run.out)["records"].toArray())
            records.push_back(record.toObject());
        return records;
    }
    std::string Store() const { return folder / "data/dravina/production.sqlite"; }

    TempFolder folder;
};
