#pragma once

// What the habit, chore and focus lines show, decided from the briefing alone: symbols,
// tones, texts, tool tips and what a screen reader is told. The widgets only lay these out.

#include "model/briefing.h"
#include "panel_style.h"

#include <QString>
#include <optional>

namespace pinnet {

// The keys under which AppState tracks a line's action while it is in flight.
QString habitKey(const QString &habitId);
QString choreKey(const QString &choreId);

struct HabitLine
{
    QString symbol;         // "checkmark.circle.fill" once done, else "circle"
    Tone symbolTone;        // green once done, else dimmed
    Tone nameTone;          // dimmed once done, else primary
    bool struckThrough;     // once done
    QString countText;      // "1/3" for a counted habit (target 2 or more), else empty
    QString streakText;     // "12🔥" from a streak of 1, else empty
    QString toolTip;        // "Toggle “Read”" or "Log one (1/3)"
    QString accessibleName; // the name and its state: "Read, done, 5-day streak"
};

HabitLine habitLine(const Habit &habit);

// "never done", "due today" (also for a negative count), "1d over", "7d over".
QString overdueLabel(const Chore &chore);

struct ChoreLine
{
    QString overdueText;    // overdueLabel()
    Tone overdueTone;       // orange when a day or more over, else dimmed
    QString toolTip;        // "Mark “Dishes” done"
    QString accessibleName; // "Dishes, 2 days overdue"
};

ChoreLine choreLine(const Chore &chore);

struct FocusLine
{
    std::optional<QString> habitsText; // "3/5 done", only with at least one habit
    Tone habitsTone;                   // green when all are done, else dimmed
    std::optional<QString> focusText;  // "42% focus", only with a productive share
};

FocusLine focusLine(const Briefing &briefing);

} // namespace pinnet
