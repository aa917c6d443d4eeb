#include "tools/ecusim/DeviceStreamLayout.h"

#include "console/config/Appcfg.h"
#include "platform/Convert.h"
#include "platform/files/Files.h"

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

StreamLayout DeviceStreamLayout::Read(const std::string& path) {
    AppCfg document;
    document.Load(path);
    return FromDocument(document);
}

StreamLayout DeviceStreamLayout::FromDocument(const AppCfg& document) {
    const std::string table = document.TableName(0);
    StreamLayout layout;
    const unsigned records = document.RecordCount(table);
    for (unsigned record = 0; record < records; ++record) {
        if (document.GetField(table, "CODICE_OGGETTO", record) != "0")
            continue;
        StreamField field;
        field.name = Trimmed(document.GetField(table, "NOME_OGGETTO", record));
        field.typeCode = StrToInt(Trimmed(document.GetField(table, "TIPO_OGGETTO", record)));
        field.position = StrToInt(Trimmed(document.GetField(table, "NUMERO_POSIZIONE", record)));
        layout.Add(field);
    }
    return layout;
}

std::optional<std::string> DeviceStreamLayout::ConsoleCodeOf(const std::string& path) {
    std::string name = FileNamePart(path);
    name = name.substr(0, name.find('.'));
    const auto underscore = name.find('_');
    if (underscore == std::string::npos)
        return std::nullopt;
    const auto dollar = name.find('$', underscore + 1);
    if (dollar == std::string::npos || dollar - underscore - 1 != 8)
        return std::nullopt;
    return name.substr(underscore + 1, 8);
}
