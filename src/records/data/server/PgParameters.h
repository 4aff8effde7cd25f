#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <utility>
#include <vector>

namespace quarzo {

// The parameters of a connection to the archive's server: those the connection string gives
// (key/value or postgresql:// form), then the program's defaults for the ones it leaves out.
//
// Through the network the defaults are safe ones: TLS is required (sslmode=require), and the
// password goes only to a server that proves, with SCRAM-SHA-256 bound to that TLS connection,
// that it knows it already (channel_binding=require): libpq then refuses a server that asks
// for the password in clear text or as MD5, before sending anything. The libpq of Debian 12
// (15) has no require_auth; channel binding is what it offers for this. A connection string
// that sets either keeps its own value, and so does libpq's own PGSSLMODE / PGCHANNELBINDING
// (taken into the parameters).
// A Unix socket and the loopback addresses (localhost, 127.0.0.0/8, ::1) are exempt: nothing
// crosses the network there.
struct PgParameters {
    // Keyword and value, in the order given to libpq.
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    // Every host reached is a Unix socket or a loopback address.
    bool local = false;

    bool has(const char* keyword) const;
    // The value of a keyword; empty when none is set.
    QByteArray value(const char* keyword) const;
};

namespace pgparameters {

// The parameters of `conninfo` with the defaults added; the environment is the one whose
// PGHOST, PGHOSTADDR, PGSSLMODE and PGCHANNELBINDING libpq would read. An error when libpq
// cannot read the connection string (its description is libpq's, without the string).
Result<PgParameters> of(const QString& conninfo, const QProcessEnvironment& environment =
                                                     QProcessEnvironment::systemEnvironment());

// True when a host (or host address) given to libpq is reached without the network: a socket
// folder, an abstract socket, localhost or a loopback address.
bool isLocalHost(const QString& host);

}  // namespace pgparameters
}  // namespace quarzo
