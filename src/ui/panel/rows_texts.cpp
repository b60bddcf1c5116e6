/*
 * Turns habits, chores and focus data into texts and tones, keeping nothing between calls. Habit
 * and chore lines carry a visible form and a spoken one built from the same fields, so a change to
 * one wording may call for the same change in the other.
 */
#include "rows_texts.h"

#include "model/formatters.h"

namespace pinnet {

namespace {

QString quoted(const QString &name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

QString counted(qint64 count, qint64 target)
{
    return QString::asprintf("%lld/%lld", static_cast<long long>(count),
                             static_cast<long long>(target));
}

} // namespace

// The prefix names the kind, so a habit and a chore with equal ids get different keys.
QString habitKey(const QString &habitId)
{
    return QStringLiteral("habit:") + habitId;
}

QString choreKey(const QString &choreId)
{
    return QStringLiteral("chore:") + choreId;
}

HabitLine habitLine(const Habit &habit)
{
    HabitLine line;
    line.symbol = habit.done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    line.symbolTone = habit.done ? Tone::success : Tone::secondary;
    line.nameTone = habit.done ? Tone::secondary : Tone::primary;
    line.struckThrough = habit.done;
    // A target of 1 or less is a plain toggle. A count of 1 with a target of 3 shows "1/3" and the
    // tool tip "Log one (1/3)", which reuses countText and so must be built after it.
    const bool isCounted = habit.target >= 2;
    if (isCounted) line.countText = counted(habit.count, habit.target);
    if (habit.streak >= 1)
        line.streakText = QString::number(habit.streak) + QStringLiteral("\U0001F525");
    line.toolTip = isCounted ? QStringLiteral("Log one (") + line.countText + QLatin1Char(')')
                             : QStringLiteral("Toggle ") + quoted(habit.name);

    QStringList spoken{habit.name,
                       habit.done ? QStringLiteral("done") : QStringLiteral("not done")};
    if (isCounted) spoken << QStringLiteral("%1 of %2").arg(habit.count).arg(habit.target);
    if (habit.streak >= 1) spoken << QStringLiteral("%1-day streak").arg(habit.streak);
    line.accessibleName = spoken.join(QStringLiteral(", "));
    return line;
}

// An unset count means never done, 0 or less means due today, and 3 gives "3d over".
QString overdueLabel(const Chore &chore)
{
    if (!chore.daysOverdue) return QStringLiteral("never done");
    const qint64 days = *chore.daysOverdue;
    if (days <= 0) return QStringLiteral("due today");
    return QString::number(days) + QStringLiteral("d over");
}

ChoreLine choreLine(const Chore &chore)
{
    ChoreLine line;
    line.overdueText = overdueLabel(chore);
    // An unset count is not overdue here, so "never done" stays dimmed and is spoken as it is
    // written.
    const bool over = chore.daysOverdue && *chore.daysOverdue > 0;
    line.overdueTone = over ? Tone::warning : Tone::secondary;
    line.toolTip = QStringLiteral("Mark ") + quoted(chore.name) + QStringLiteral(" done");
    // Said in words: "2d over" reads badly aloud.
    QString state = line.overdueText;
    if (over) {
        const qint64 days = *chore.daysOverdue;
        state = days == 1 ? QStringLiteral("1 day overdue")
                          : QStringLiteral("%1 days overdue").arg(days);
    }
    line.accessibleName = chore.name + QStringLiteral(", ") + state;
    return line;
}

FocusLine focusLine(const Briefing &briefing)
{
    FocusLine line;
    const Habits &habits = briefing.habits;
    if (habits.total >= 1)
        line.habitsText = counted(habits.done, habits.total) + QStringLiteral(" done");
    // With no habits, 0 equals 0 and the tone is success, but habitsText is then unset: the tone
    // only has meaning together with the text.
    line.habitsTone = habits.done == habits.total ? Tone::success : Tone::secondary;
    if (briefing.focus.productiveShare)
        line.focusText =
            Formatters::percent(*briefing.focus.productiveShare) + QStringLiteral(" focus");
    return line;
}

} // namespace pinnet
