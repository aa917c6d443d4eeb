#include "platform/production/StoreAddress.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

#include <filesystem>
#include <stdexcept>

namespace platform {

StoreAddress StoreAddress::SQLiteFile(const std::string& path) {
    StoreAddress address;
    address.path = path;
    return address;
}

StoreAddress StoreAddress::Parse(const std::string& text) {
    const QString given = QString::fromStdString(text);
    // What a message may show of an address: never what stands before an '@'.
    const std::size_t scheme = text.find("://");
    const std::string shown = text.find('@') == std::string::npos || scheme == std::string::npos
                                  ? text
                                  : text.substr(0, scheme + 3) + "...";
    if (!given.startsWith("postgresql://") && !given.startsWith("postgres://")) {
        if (text.empty() || scheme != std::string::npos)
            throw std::invalid_argument("a production store is a postgresql:// address or an "
                                        "SQLite file, not \"" +
                                        shown + "\"");
        return SQLiteFile(text);
    }
    const QUrl url(given, QUrl::StrictMode);
    if (!url.isValid())
        throw std::invalid_argument("not a usable postgresql:// address: " + shown);
    StoreAddress address;
    address.kind = Kind::PostgreSQL;
    address.user = url.userName().toStdString();
    address.password = url.password().toStdString();
    address.host = url.host().toStdString();
    address.port = url.port(5432);
    address.path = url.path().mid(1).toStdString();
    // libpq's own way to name a socket folder: ?host=/run/postgresql
    const QUrlQuery query(url);
    if (query.hasQueryItem("host"))
        address.host = query.queryItemValue("host", QUrl::FullyDecoded).toStdString();
    if (address.path.empty() || address.path.find('/') != std::string::npos)
        throw std::invalid_argument("a postgresql:// address names one database: " + shown);
    if (address.host.empty())
        address.host = "localhost";
    return address;
}

std::string StoreAddress::Shown() const {
    if (kind == Kind::SQLite)
        return path;
    QUrl url;
    url.setScheme("postgresql");
    if (!user.empty())
        url.setUserName(QString::fromStdString(user));
    const bool socket = !host.empty() && host[0] == '/';
    url.setHost(socket ? "localhost" : QString::fromStdString(host));
    if (port != 5432)
        url.setPort(port);
    url.setPath("/" + QString::fromStdString(path));
    if (socket)
        url.setQuery("host=" + QString::fromStdString(host));
    return url.toString().toStdString();
}

std::string StoreAddress::Key() const {
    if (kind == Kind::SQLite) {
        std::error_code ignored;
        const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
        return "sqlite:" + (absolute.empty() ? std::filesystem::path(path) : absolute)
                               .lexically_normal()
                               .string();
    }
    return "postgresql://" + user + "@" + host + ":" + std::to_string(port) + "/" + path;
}

std::string StoreAddress::QueueFileName() const {
    const QByteArray key = QByteArray::fromStdString(Key());
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return "production-queue-" + digest.left(12).toStdString() + ".jsonl";
}

} // namespace platform
