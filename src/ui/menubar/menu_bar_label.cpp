/*
 * Picks what the tray shows and turns that pick into an icon name and a text. MenuBarLabel::mode()
 * tests the cases in a fixed order: no briefing yet, a meeting about to start, one in progress,
 * then the chosen ambient figure. The Mode it returns carries all the data needed, with titles
 * already cut by shortTitle(), so iconName() and text() just switch on the kind. No state is kept
 * between calls.
 */
#include "menu_bar_label.h"

#include "model/formatters.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace pinnet {

// ---- Mode ------------------------------------------------------------------------------

MenuBarLabel::Mode MenuBarLabel::Mode::now(QString title)
{
    // Fields this kind doesn't use keep their defaults, so the defaulted operator== in effect
    // compares only what the kind carries.
    Mode m(Kind::now);
    m.m_title = std::move(title);
    return m;
}

MenuBarLabel::Mode MenuBarLabel::Mode::countdown(QString title, QString label)
{
    Mode m(Kind::countdown);
    m.m_title = std::move(title);
    m.m_label = std::move(label);
    return m;
}

MenuBarLabel::Mode MenuBarLabel::Mode::habits(qint64 done, qint64 total)
{
    Mode m(Kind::habits);
    m.m_done = done;
    m.m_total = total;
    return m;
}

MenuBarLabel::Mode MenuBarLabel::Mode::focus(double share)
{
    Mode m(Kind::focus);
    m.m_share = share;
    return m;
}

MenuBarLabel::Mode MenuBarLabel::Mode::chores(qint64 count)
{
    Mode m(Kind::chores);
    m.m_count = count;
    return m;
}

MenuBarLabel::Mode MenuBarLabel::Mode::error()
{
    return Mode(Kind::error);
}
MenuBarLabel::Mode MenuBarLabel::Mode::loading()
{
    return Mode(Kind::loading);
}
MenuBarLabel::Mode MenuBarLabel::Mode::idle()
{
    return Mode(Kind::idle);
}

QString MenuBarLabel::Mode::iconName() const
{
    switch (m_kind) {
    case Kind::now:
        return QStringLiteral("record.circle");
    case Kind::countdown:
        return QStringLiteral("calendar.badge.clock");
    case Kind::habits:
        // 3 of 5 gives the outline, 5 of 5 the filled mark. 0 of 0 would count as complete too,
        // but mode() turns a total of 0 into idle first.
        return m_done == m_total ? QStringLiteral("checkmark.circle.fill")
                                 : QStringLiteral("checkmark.circle");
    case Kind::focus:
        return QStringLiteral("brain.head.profile");
    case Kind::chores:
        return QStringLiteral("checklist");
    case Kind::error:
        return QStringLiteral("calendar.badge.exclamationmark");
    case Kind::loading:
    case Kind::idle:
        return QStringLiteral("calendar");
    }
    return QStringLiteral("calendar");
}

std::optional<QString> MenuBarLabel::Mode::text() const
{
    switch (m_kind) {
    case Kind::now:
        return m_title;
    case Kind::countdown:
        return m_title + QStringLiteral(" \u00B7 ") + m_label;
    case Kind::habits:
        return QString::number(m_done) + QLatin1Char('/') + QString::number(m_total);
    case Kind::focus:
        return Formatters::percent(m_share);
    case Kind::chores:
        return QString::number(m_count);
    case Kind::error:
    case Kind::loading:
    case Kind::idle:
        return std::nullopt;
    }
    return std::nullopt;
}

// ---- the decision ----------------------------------------------------------------------

MenuBarLabel::Mode MenuBarLabel::mode(const std::optional<Briefing> &lastGood,
                                      const LoadState &state, Instant now,
                                      const QString &ambientRaw)
{
    // Once a briefing has arrived, later failures leave the label working from it.
    if (!lastGood) return state.isFailed() ? Mode::error() : Mode::loading();
    const Briefing &b = *lastGood;

    // The countdown window includes its edge: a start 1800 seconds ahead counts down, one 1801
    // seconds ahead falls through to the meeting in progress or the ambient figure.
    const QList<BriefEvent> candidates = b.meetingCandidates(now, kBackgroundThreshold);

    // Only the earliest upcoming meeting may count down.
    if (const BriefEvent *next = firstUpcoming(candidates, now);
        next && *next->start - now <= kCountdownWindow)
        return Mode::countdown(shortTitle(next->title), Formatters::countdown(*next->start, now));

    // A meeting in progress yields only to one starting within the window.
    const BriefEvent *current = inProgressEndingFirst(candidates, now);
    if (current) return Mode::now(shortTitle(current->title));

    // A figure with nothing behind it becomes idle: no habits, no share, no chores. A share that
    // is present but 0 is still shown.
    switch (menuBarAmbientFromRawValue(ambientRaw).value_or(MenuBarAmbient::habits)) {
    case MenuBarAmbient::habits:
        return b.habits.total >= 1 ? Mode::habits(b.habits.done, b.habits.total) : Mode::idle();
    case MenuBarAmbient::focus:
        return b.focus.productiveShare ? Mode::focus(*b.focus.productiveShare) : Mode::idle();
    case MenuBarAmbient::chores:
        return b.chores.count >= 1 ? Mode::chores(b.chores.count) : Mode::idle();
    case MenuBarAmbient::none:
        return Mode::idle();
    }
    return Mode::idle();
}

// ---- shortening ------------------------------------------------------------------------

namespace {

constexpr qsizetype kShortLength = 16;
// A last space this far from the end of the cut, or closer, drops the partial word after it.
constexpr qsizetype kWordCutReach = 5;

// Line breaks and no-break spaces are not blanks here and stay in the title.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Text made of blanks alone lets begin reach end, which stops both loops and yields an empty
    // string.
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// User-perceived characters: a base with its combining marks, an emoji sequence, a CR LF.
QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    // An empty text ends the loop at once. On a skipped boundary `from` stays put, so the next
    // slice takes both halves.
    while (finder.toNextBoundary() != -1) {
        const qsizetype to = finder.position();
        // Qt 6.4 puts a boundary inside the surrogate pair of some characters (U+11FFF, for
        // one): a cut there would leave half a character.
        if (to < text.size() && text.at(to - 1).isHighSurrogate() && text.at(to).isLowSurrogate())
            continue;
        if (to > from) out.append(text.mid(from, to - from));
        from = to;
    }
    return out;
}

} // namespace

QString MenuBarLabel::shortTitle(const QString &title)
{
    // Trimmed first, so outer blanks don't use up any of the 16.
    const QString trimmed = trimBlanks(title);
    const QStringList chars = graphemes(trimmed);
    if (chars.size() <= kShortLength) return trimmed;

    qsizetype keep = kShortLength;
    // Only the last space within the first 16 matters. "Weekly design review" has it at index 13,
    // which is at least 11, and becomes "Weekly design…"; "Quarterly planning" has it at index 9,
    // so it is cut inside the word to "Quarterly planni…".
    for (qsizetype i = kShortLength - 1; i >= 0; --i) {
        if (chars.at(i) == QLatin1String(" ")) {
            if (i >= kShortLength - kWordCutReach) keep = i;
            break;
        }
    }
    // Two spaces in a row before the cut would otherwise leave one in front of the ellipsis.
    return trimBlanks(chars.mid(0, keep).join(QString())) + QStringLiteral("\u2026");
}

} // namespace pinnet
