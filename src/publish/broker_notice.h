#pragma once

#include <QMetaType>
#include <QString>

/** What the user is told about the broker: a problem, or that it is back. */
struct BrokerNotice {
    enum class Kind {
        Unreachable, ///< no connection: refused, no route, unknown host name
        NoAnswer, ///< the connection was accepted but the broker said nothing
        LoginRefused, ///< the broker refused the user name, password or client
        Certificate, ///< the broker's certificate is not trusted
        Tls, ///< the TLS handshake failed otherwise
        Lost, ///< an accepted connection ended
        Setup, ///< the client could not be set up (a CA file that cannot be read)
        Back, ///< connected again after a problem
    };
    Kind kind = Kind::Unreachable;
    QString text; ///< one sentence without a final full stop, naming the broker and the reason

    /** Problems the user must mend (credentials, certificates) rather than wait out. */
    bool needsAction() const
    {
        return kind == Kind::LoginRefused || kind == Kind::Certificate || kind == Kind::Tls
            || kind == Kind::Setup;
    }
    bool operator==(const BrokerNotice&) const = default;
};

Q_DECLARE_METATYPE(BrokerNotice)
