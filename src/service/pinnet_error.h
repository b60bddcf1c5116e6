#pragma once

#include <QString>

namespace pinnet {

// The endpoint client's one failure type; errorDescription() is what the user sees.
class PinnetError
{
public:
    enum class Kind {
        networkError,
        serverError,
        actionRejected,
        notConfigured,
        invalidURL,
        unauthorized,
        invalidResponse,
        invalidToken, // the stored token cannot go into a header (a line break, a NUL)
    };

    static PinnetError networkError(QString transportDescription);
    static PinnetError serverError(int status);
    static PinnetError actionRejected(QString message);
    static PinnetError notConfigured();
    static PinnetError invalidURL();
    static PinnetError unauthorized();
    static PinnetError invalidResponse();
    static PinnetError invalidToken();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; } // serverError only
    bool isRetryable() const;               // network errors, 5xx and a bare 429
    QString errorDescription() const;

private:
    PinnetError(Kind kind, int status, QString text);

    Kind m_kind;
    int m_status = 0;
    QString m_text; // transport description or the server's message
};

} // namespace pinnet
