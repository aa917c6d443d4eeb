#pragma once

#include "tools/ecusim/ConsoleEcu.h"
#include "tools/ecusim/PtyServer.h"

#include <functional>
#include <string>

using namespace ecusim;
using namespace platform;

// The stand-in ECU with every reply passed through a rewrite before it goes out, for replies
// the ECU itself never makes.
class RewritingEcu : public LineProtocol {
public:
    using Rewrite = std::function<std::string(const std::string&)>;

    explicit RewritingEcu(Rewrite rewrite)
        : ecu_(ConsoleOptions{}, StreamLayout::BuiltIn()), rewrite_(std::move(rewrite)),
          server_(*this) {
        server_.Start();
    }
    ~RewritingEcu() override { server_.Stop(); }

    const std::string& Path() const { return server_.SlavePath(); }
    ConsoleEcu& Ecu() { return ecu_; }

    void OnBytes(const std::string& bytes, long burst, SimClock::time_point when,
                 LineOutput& out) override {
        Rewritten rewritten(out, rewrite_);
        ecu_.OnBytes(bytes, burst, when, rewritten);
    }
    void OnTick(SimClock::time_point now, LineOutput& out) override {
        Rewritten rewritten(out, rewrite_);
        ecu_.OnTick(now, rewritten);
    }

    // The reply with its checksum made right again after a change.
    static std::string Rechecked(std::string reply) {
        reply.pop_back();
        unsigned sum = 0;
        for (const char c : reply)
            sum += static_cast<unsigned char>(c);
        reply += static_cast<char>(sum & 0xFF);
        return reply;
    }

private:
    class Rewritten : public LineOutput {
    public:
        Rewritten(LineOutput& out, const Rewrite& rewrite) : out_(out), rewrite_(rewrite) {}
        void Send(const std::string& bytes) override { out_.Send(rewrite_(bytes)); }
        bool Idle() const override { return out_.Idle(); }
        void CloseLine() override { out_.CloseLine(); }

    private:
        LineOutput& out_;
        const Rewrite& rewrite_;
    };

    ConsoleEcu ecu_;
    Rewrite rewrite_;
    PtyServer server_;
};
