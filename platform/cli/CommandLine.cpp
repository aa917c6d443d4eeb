/*
 * Splits a program's arguments into options, words and an error text, with Qt's parser doing the
 * splitting and a second walk finding the words for an error. Read gives the parser both option
 * lists but reports only what matches options_, so toolkit options are accepted and left out.
 * Parsed and Options build on Read and turn a non-empty error into an exception. FirstError sees
 * the raw arguments, so its rules have to stay in step with the parser's settings in Read.
 */
#include "platform/cli/CommandLine.h"

#include "platform/qt/QtText.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <map>
#include <stdexcept>

namespace platform {

namespace {

// The options QGuiApplication, QApplication and the xcb platform take out of argv.
const std::vector<CommandLine::Option> kToolkitOptions = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
    {"reverse"},
    {"widgetcount"},
};

// A lone "-" is a word. The length test also guarantees the arg[1] that FirstError reads; "--"
// passes as well, so FirstError handles it beforehand.
bool IsOption(const std::string& arg) {
    return arg.size() >= 2 && arg[0] == '-';
}

// The result points into the given list. An empty alias is skipped because "--=x" yields an empty
// name, which would otherwise match the first option without an alias.
const CommandLine::Option* Find(const std::vector<CommandLine::Option>& options,
                                const std::string& name) {
    for (const CommandLine::Option& option : options)
        if (name == option.name || (!option.alias.empty() && name == option.alias))
            return &option;
    return nullptr;
}

} // namespace

// Compares with the form Read stores, dashes and main name: after "-h" for an option "help",
// Has("--help") is true and Has("-h") is false.
bool CommandLine::Reading::Has(const std::string& option) const {
    for (const Given& g : given)
        if (g.option == option)
            return true;
    return false;
}

CommandLine::CommandLine(std::vector<Option> options, Refusal refusal, bool toolkitOptions)
    : options_(std::move(options)), refusal_(refusal) {
    if (toolkitOptions)
        toolkit_ = kToolkitOptions;
}

CommandLine::Reading CommandLine::Read(const std::vector<std::string>& args) const {
    QCommandLineParser parser;
    // "-platform" is one option, as the toolkit reads it, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The program's own options go in first: addOption refuses a name already added, so on a clash
    // the program's option stands. FirstError looks them up in the same order.
    for (const auto* list : {&options_, &toolkit_})
        for (const Option& option : *list) {
            QStringList names{FromBytes(option.name)};
            if (!option.alias.empty())
                names << FromBytes(option.alias);
            QCommandLineOption qtOption(names);
            // A non-empty value name is what makes Qt expect a value.
            if (option.takesValue)
                qtOption.setValueName("value");
            parser.addOption(qtOption);
        }
    // The parser skips the first entry, the program's name.
    QStringList list{QString()};
    for (const std::string& arg : args)
        list << FromBytes(arg);
    // parse() reports failure by its result, where process() would print a message and exit.
    const bool parsed = parser.parse(list);

    Reading reading;
    // optionNames() holds one entry per occurrence, values() one value per occurrence: together
    // they give the order across options, which --poke and --memory depend on.
    std::map<const Option*, qsizetype> taken;
    for (const QString& name : parser.optionNames()) {
        const Option* option = Find(options_, ToBytes(name));
        if (!option) // the toolkit's
            continue;
        Given given{"--" + option->name, {}};
        if (option->takesValue) {
            const QStringList values = parser.values(name);
            // values() returns what was given under either name, so the count belongs to the
            // option: for "-o a --out b", with "o" the alias of "out", both lookups give {a, b},
            // and n picks a, then b.
            qsizetype& n = taken[option];
            // A failed reading may lack the last value.
            if (n >= values.size())
                continue;
            given.value = ToBytes(values.at(n++));
        }
        reading.given.push_back(std::move(given));
    }
    if (takesWords_)
        for (const QString& word : parser.positionalArguments())
            reading.words.push_back(ToBytes(word));
    // Stray words are no error to Qt's parser, so a line that takes none tests for them here.
    if (!parsed || (!takesWords_ && !parser.positionalArguments().isEmpty())) {
        reading.error = FirstError(args);
        if (reading.error.empty())
            reading.error = ToBytes(parser.errorText());
    }
    return reading;
}

std::vector<CommandLine::Given> CommandLine::Options(const std::vector<std::string>& args) const {
    return Parsed(args).given;
}

CommandLine::Reading CommandLine::Parsed(const std::vector<std::string>& args) const {
    Reading reading = Read(args);
    if (!reading.error.empty())
        throw std::invalid_argument(reading.error);
    return reading;
}

std::string CommandLine::FirstError(const std::vector<std::string>& args) const {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Everything after "--" is a word, so the first one is the bad argument unless words are
        // taken.
        if (arg == "--")
            return i + 1 < args.size() && !takesWords_ ? refusal_(args[i + 1]) : std::string();
        if (!IsOption(arg)) {
            if (takesWords_)
                continue;
            return refusal_(arg);
        }
        const std::string word = arg.substr(arg[1] == '-' ? 2 : 1);
        // Only the first '=' separates: "--title=a=b" has the name "title". Without one, equals is
        // npos and the name is the whole word.
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const Option* option = Find(options_, name);
        if (!option)
            option = Find(toolkit_, name);
        if (!option || (!option->takesValue && equals != std::string::npos))
            return refusal_(arg);
        // ++i runs only when the value is a separate argument, and steps over it so that it is not
        // judged as an option or word. With "--style" last of three, i goes from 2 to 3, the size,
        // and the value is missing.
        if (option->takesValue && equals == std::string::npos && ++i == args.size())
            return arg + " needs a value";
    }
    return {};
}

std::string TryHelp(const std::string& program) {
    return "Try '" + program + " --help' for more information.\n";
}

} // namespace platform
