/*
 * Parses a libpq connection string into keyword/value pairs and adds the program's defaults for
 * the keywords it leaves out, after deciding from the hosts, host addresses and their environment
 * variables whether every connection stays on this machine. has() and value() search the pairs in
 * order and take the first match.
 */
#include "records/data/server/PgParameters.h"

#include "records/data/ArchiveConnection.h"

#include <QStringList>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

namespace quarzo {

bool PgParameters::has(const char* keyword) const {
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&](const auto& entry) { return entry.first == keyword; });
}

QByteArray PgParameters::value(const char* keyword) const {
    for (const auto& [key, value] : entries)
        if (key == keyword)
            return value;
    return {};
}

namespace pgparameters {

namespace {

bool isLoopbackAddress(const QString& text) {
    const QByteArray address = text.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, address.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.constData(), &v6) != 1)
        return false;
    // In a v4-mapped address the IPv4 part takes bytes 12 to 15, so byte 12 is its first octet.
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

// A comma-separated list of libpq's (hosts, host addresses); one empty entry when unset.
QStringList listOf(const QByteArray& given, const QProcessEnvironment& environment,
                   const char* variable) {
    const QString text =
        given.isEmpty() ? environment.value(QLatin1String(variable)) : QString::fromUtf8(given);
    // Splitting an empty text gives one empty entry, which isLocalHost reads as local.
    return text.split(u',');
}

}  // namespace

bool isLocalHost(const QString& host) {
    const QString h = host.trimmed();
    // The text is trimmed first, so the " localhost" of a list written "a, localhost" still
    // counts.
    return h.isEmpty() || h.startsWith(u'/') || h.startsWith(u'@') ||
           h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || isLoopbackAddress(h);
}

Result<PgParameters> of(const QString& conninfo, const QProcessEnvironment& environment) {
    char* problem = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &problem);
    if (!options) {
        // A null problem together with no options means libpq ran out of memory.
        const QString cause = problem ? QString::fromUtf8(problem).trimmed()
                                      : QStringLiteral("memoria insufficiente.");
        PQfreemem(problem);
        return Error{dberrors::kServerUnreachable, cause, QStringLiteral("Archivio")};
    }
    PgParameters parameters;
    // Only the keywords the string sets carry a value, so entries holds exactly what was given, in
    // libpq's option order.
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            parameters.entries.emplace_back(o->keyword, o->val);
    PQconninfoFree(options);

    // Each host is reached at its address when one is given, else by its name.
    const QStringList hosts = listOf(parameters.value("host"), environment, "PGHOST");
    const QStringList addresses = listOf(parameters.value("hostaddr"), environment, "PGHOSTADDR");
    parameters.local = true;
    for (qsizetype i = 0; i < std::max(hosts.size(), addresses.size()); ++i) {
        const QString address = addresses.value(i).trimmed();
        if (!isLocalHost(address.isEmpty() ? hosts.value(i) : address))
            parameters.local = false;
    }

    // A setting of the user's own in libpq's environment variable counts as given.
    const auto addDefault = [&](const char* keyword, const char* value, const char* variable) {
        // A keyword the string gives keeps its value; otherwise a set, non-empty environment
        // variable wins over the program's default, and either value is written into the entries,
        // so value() reports it like any other.
        if (parameters.has(keyword))
            return;
        const QString own = variable ? environment.value(QLatin1String(variable)) : QString();
        parameters.entries.emplace_back(keyword, own.isEmpty() ? QByteArray(value) : own.toUtf8());
    };
    addDefault("connect_timeout", "5", nullptr);
    addDefault("client_encoding", "UTF8", nullptr);
    addDefault("application_name", "Quarzo", nullptr);
    // Only a connection that reaches a host off this machine gets the TLS and channel-binding
    // requirements.
    if (!parameters.local) {
        addDefault("sslmode", "require", "PGSSLMODE");
        addDefault("channel_binding", "require", "PGCHANNELBINDING");
    }
    return parameters;
}

}  // namespace pgparameters
}  // namespace quarzo
