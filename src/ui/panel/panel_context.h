#pragma once

// What every view of the panel is handed by the shell: the one state, the shared clock, the
// settings, the way to open a link and the time a drawing reads as now.

#include "app/clock.h"
#include "app/url_opener.h"

namespace pinnet {

class AppState;
class Settings;
class Ticker;

struct PanelContext
{
    AppState &state;
    Ticker &ticker;
    Settings &settings;
    UrlOpener openUrl; // only ever given what webLink() accepted
    Clock now;         // the current time, read afresh at each drawing
};

} // namespace pinnet
