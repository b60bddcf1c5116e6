#pragma once

// A warning line: the warning symbol and the message in small orange text, wrapped onto as
// many lines as it needs. No dismiss control: it shows as long as its cause holds.

#include <QWidget>

namespace pinnet {

class ToneLabel;

class ErrorBanner : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorBanner(const QString &message = {}, QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);

private:
    ToneLabel *m_text;
};

} // namespace pinnet
