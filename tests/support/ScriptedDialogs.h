#pragma once

#include "platform/ui/Dialogs.h"

#include <deque>
#include <string>
#include <vector>

using namespace platform;

// Dialogs that answer from a queue and record every question, installed for its lifetime.
class ScriptedDialogs : public Dialogs {
public:
    struct Asked {
        std::string kind; // "message", "open", "save", "text"
        std::string text; // message text or dialog title
        std::string caption;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        std::optional<Answer> preferred; // the button Return would press
        std::string start;               // the folder or file a file dialog starts at
    };

    ScriptedDialogs() : previous_(SetAppDialogs(this)) {}
    ~ScriptedDialogs() override { SetAppDialogs(previous_); }

    std::deque<Answer> answers;                   // for messages; Ok/No when empty
    std::deque<std::optional<std::string>> files; // for file dialogs; cancel when empty
    std::deque<std::optional<std::string>> texts; // for typed lines; cancel when empty
    std::vector<Asked> asked;

    using Dialogs::Message;
    Answer Message(const std::string& text, const std::string& caption, Icon icon, Buttons buttons,
                   std::optional<Answer> preferred) override {
        asked.push_back({"message", text, caption, icon, buttons, preferred, ""});
        if (answers.empty())
            return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> OpenFile(const std::string& title, const std::string&,
                                        const std::string& start) override {
        return NextFile("open", title, start);
    }
    std::optional<std::string> SaveFile(const std::string& title, const std::string&,
                                        const std::string& start) override {
        return NextFile("save", title, start);
    }

    std::optional<std::string> AskText(const std::string& title, const std::string& label,
                                       const std::string& initial) override {
        asked.push_back({"text", title, label, Icon::None, Buttons::Ok, std::nullopt, initial});
        if (texts.empty())
            return std::nullopt;
        auto t = texts.front();
        texts.pop_front();
        return t;
    }

private:
    std::optional<std::string> NextFile(const char* kind, const std::string& title,
                                        const std::string& start) {
        asked.push_back({kind, title, "", Icon::None, Buttons::Ok, std::nullopt, start});
        if (files.empty())
            return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }

    Dialogs* previous_;
};
