#include "platform/serial/PortNames.h"

#include <cctype>
#include <map>
#include <mutex>

namespace platform {

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::map<int, std::string>& Mappings() {
    static std::map<int, std::string> mappings;
    return mappings;
}

// The n of "COMn" (any case, n >= 1), else none.
std::optional<int> ComNumber(const std::string& name) {
    if (name.size() < 4 || std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M')
        return std::nullopt;
    int n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        // The limit is tested before the next digit is added, so n reaches 99999 at most and
        // cannot overflow: "COM99999" passes and a sixth significant digit is refused. Leading
        // zeros are accepted, so "COM01" gives 1.
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 9999)
            return std::nullopt;
        n = n * 10 + (name[i] - '0');
    }
    if (n < 1)
        return std::nullopt;
    return n;
}

} // namespace

// Long enough to recognise a name; a message never repeats more of it.
constexpr std::size_t kQuotedLength = 64;

std::string PortNames::Refusal(const std::string& name) {
    if (name.size() > kMaxLength)
        return "the port name is " + std::to_string(name.size()) + " bytes long; at most " +
               std::to_string(kMaxLength);
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::iscntrl(static_cast<unsigned char>(name[i])))
            return "the port name holds a control character at byte " + std::to_string(i + 1);
    return {};
}

std::string PortNames::Quoted(const std::string& name) {
    if (name.size() <= kQuotedLength)
        return name;
    return name.substr(0, kQuotedLength) + "... (" + std::to_string(name.size()) + " bytes)";
}

std::string PortNames::MappingError(const std::string& mapping) {
    const auto equals = mapping.find('=');
    if (equals != std::string::npos && ComNumber(mapping.substr(0, equals)))
        if (const std::string refusal = Refusal(mapping.substr(equals + 1)); !refusal.empty())
            return "--port " + mapping.substr(0, equals) + "=" + ": " + refusal;
    return "--port wants COMn=DEVICE, not \"" + Quoted(mapping) + "\"";
}

bool PortNames::AddMapping(const std::string& mapping) {
    const auto equals = mapping.find('=');
    if (equals == std::string::npos || equals + 1 >= mapping.size())
        return false;
    const auto number = ComNumber(mapping.substr(0, equals));
    if (!number || !Refusal(mapping.substr(equals + 1)).empty())
        return false;
    std::lock_guard guard(Lock());
    Mappings()[*number] = mapping.substr(equals + 1);
    return true;
}

void PortNames::Map(const std::string& name, const std::string& device) {
    if (const auto number = ComNumber(name)) {
        std::lock_guard guard(Lock());
        Mappings()[*number] = device;
    }
}

void PortNames::Clear() {
    std::lock_guard guard(Lock());
    Mappings().clear();
}

std::optional<std::string> PortNames::Resolve(const std::string& name) {
    if (!Refusal(name).empty())
        return std::nullopt;
    if (!name.empty() && name[0] == '/')
        return name;
    const auto number = ComNumber(name);
    if (!number)
        return std::nullopt;
    std::lock_guard guard(Lock());
    const auto found = Mappings().find(*number);
    if (found != Mappings().end())
        return found->second;
    return "/dev/ttyS" + std::to_string(*number - 1);
}

std::vector<std::pair<std::string, std::string>> PortNames::Mapped() {
    std::lock_guard guard(Lock());
    std::vector<std::pair<std::string, std::string>> mapped;
    for (const auto& [number, device] : Mappings())
        mapped.emplace_back("COM" + std::to_string(number), device);
    return mapped;
}

} // namespace platform
