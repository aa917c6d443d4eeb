#pragma once

#include <string>
#include <vector>

namespace platform {

// One way to read the programs' command lines, through Qt's parser: "--opt value" and
// "--opt=value" alike, "-opt" as "--opt", and "--" ends the options. An argument that is not an
// option is refused like an unknown option, unless the line takes words (a command and its
// operands), which may then stand anywhere among the options.
class CommandLine {
public:
    struct Option {
        // Without dashes.
        std::string name;
        bool takesValue = false;
        // A second name, "h" for "help".
        std::string alias = {};
    };
    struct Given {
        // "--" and the option's name, whichever of its names was written.
        std::string option;
        std::string value;
    };
    struct Reading {
        // In the order written; the window toolkit's own options are left out.
        std::vector<Given> given;
        // The words that are not options, in the order written; only when the line takes words.
        std::vector<std::string> words;
        // What is wrong with the first bad argument; empty when nothing is.
        std::string error;

        bool Has(const std::string& option) const;
    };
    // The program's words for an argument that is not one of its options.
    using Refusal = std::string (*)(const std::string& argument);

    // With toolkitOptions the window toolkit's own options (-platform NAME, -style NAME, ...)
    // are accepted and left in argv for the toolkit, which takes them out when it starts.
    CommandLine(std::vector<Option> options, Refusal refusal, bool toolkitOptions = false);

    // Words that are not options are taken as they stand, in Reading::words.
    CommandLine& TakeWords() {
        takesWords_ = true;
        return *this;
    }

    Reading Read(const std::vector<std::string>& args) const;
    // The given options; throws std::invalid_argument with the reading's error.
    std::vector<Given> Options(const std::vector<std::string>& args) const;
    // The given options and words; throws as Options does.
    Reading Parsed(const std::vector<std::string>& args) const;

private:
    // What is wrong with the first bad argument in the order written, named as it was written.
    std::string FirstError(const std::vector<std::string>& args) const;

    std::vector<Option> options_;
    std::vector<Option> toolkit_;
    Refusal refusal_;
    bool takesWords_ = false;
};

// The line a program prints under a wrong command line, instead of its whole help.
std::string TryHelp(const std::string& program);

} // namespace platform
