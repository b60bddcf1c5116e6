#pragma once

// The label in every form it leaves the program: the text beside the tray icon, the tool tip
// (the one place the state shows on hosts that draw no label), a stable name for the mode
// and the icon. The tray item shows it and the label object on the session bus publishes it
// for status bars (pinnet-bar). Pure functions of the label's inputs; spending figures never
// appear in any of them.

#include "app/load_state.h"
#include "menu_bar_label.h"
#include "model/briefing.h"

#include <QString>
#include <optional>

namespace pinnet {

struct LabelView
{
    QString text;     // the label text exactly as beside the tray icon; empty when none
    QString toolTip;  // plain text, one line per fact, separated by '\n'
    QString mode;     // "loading", "error", "countdown", "now", "ambient" or "idle"
    QString iconName; // the symbol name of the icon, e.g. "calendar.badge.clock"

    bool operator==(const LabelView &) const = default;
};

// The stable name of a mode for status bars' style sheets: habits, focus and chores are all
// "ambient".
QString labelModeName(const MenuBarLabel::Mode &mode);

// What the tool tip says, line by line:
// - before the first briefing: "Loading…", or the failure's message;
// - a meeting counting down or in progress: the label text;
// - otherwise the ambient summary ("Habits: 3/5", "Focus: 42%", "Chores due: 4") and the
//   next meeting ("Next: Quarterly planning at 2:30 pm", or "No more meetings today");
// - while the last refresh failed but a briefing is still shown: "Refresh failed: " plus its
//   message, and the age of what is shown ("Updated 12m ago").
QString labelToolTip(const MenuBarLabel::Mode &mode, const std::optional<Briefing> &lastGood,
                     const LoadState &state, std::optional<Instant> lastUpdated, Instant now);

LabelView labelView(const MenuBarLabel::Mode &mode, const std::optional<Briefing> &lastGood,
                    const LoadState &state, std::optional<Instant> lastUpdated, Instant now);

} // namespace pinnet
