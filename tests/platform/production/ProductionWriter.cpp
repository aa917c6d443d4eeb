// Writes records into a production store as a station does, one Write each, to show that
// several processes at once lose and double none: production_writer STORE QUEUE STATION COUNT
#include "platform/production/ProductionLog.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

using namespace platform;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: production_writer STORE QUEUE STATION COUNT\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    ProductionSettings settings;
    settings.store = StoreAddress::Parse(argv[1]);
    settings.queuePath = argv[2];
    settings.station = argv[3];
    ProductionLog log(settings);
    int kept[3] = {};
    for (int i = 0, count = std::stoi(argv[4]); i < count; ++i) {
        ProductionRecord record = ProductionRecord::Begin("dravina", "eol_write");
        record.engineNumber = settings.station + "-" + std::to_string(i);
        const ProductionLog::Outcome outcome = log.Write(record);
        ++kept[static_cast<int>(outcome.kept)];
        if (!outcome.reason.empty())
            std::cerr << record.engineNumber << ": " << outcome.reason << "\n";
    }
    std::cout << "stored " << kept[0] << " queued " << kept[1] << " lost " << kept[2] << "\n";
    return kept[2] == 0 ? 0 : 1;
}
