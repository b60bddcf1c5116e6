#pragma once

// What the tray item shows: one icon and, most of the time, a short text beside it. The
// decision is a pure function of the last good briefing, the load state, the shared clock's
// `now` and the stored ambient choice, evaluated afresh on every change of any of them.

#include "app/load_state.h"
#include "app/menu_bar_ambient.h"
#include "model/briefing.h"

#include <QString>
#include <optional>

namespace pinnet {

class MenuBarLabel
{
public:
    // A meeting this close (seconds) or closer is shown as a countdown.
    static constexpr double kCountdownWindow = 1800.0;

    class Mode
    {
    public:
        enum class Kind { now, countdown, habits, focus, chores, error, loading, idle };

        static Mode now(QString title);
        static Mode countdown(QString title, QString label);
        static Mode habits(qint64 done, qint64 total);
        static Mode focus(double share);
        static Mode chores(qint64 count);
        static Mode error();
        static Mode loading();
        static Mode idle();

        Kind kind() const { return m_kind; }
        QString title() const { return m_title; } // now, countdown
        QString label() const { return m_label; } // countdown
        qint64 done() const { return m_done; }    // habits
        qint64 total() const { return m_total; }  // habits
        double share() const { return m_share; }  // focus
        qint64 count() const { return m_count; }  // chores

        // A symbol name of our icon set.
        QString iconName() const;
        // Absent for error, loading and idle.
        std::optional<QString> text() const;

        bool operator==(const Mode &) const = default;

    private:
        explicit Mode(Kind kind) : m_kind(kind) {}

        Kind m_kind;
        QString m_title;
        QString m_label;
        qint64 m_done = 0;
        qint64 m_total = 0;
        double m_share = 0;
        qint64 m_count = 0;
    };

    // The decision; `ambientRaw` is the stored "menuBarAmbient" text (unknown reads as habits).
    static Mode mode(const std::optional<Briefing> &lastGood, const LoadState &state, Instant now,
                     const QString &ambientRaw);

    // An event title for the tray: trimmed of spaces and tabs, and past 16 user-perceived
    // characters cut to 16 (or before a last space in positions 12 to 16) plus "…".
    static QString shortTitle(const QString &title);
};

} // namespace pinnet
