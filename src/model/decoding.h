#pragma once

#include "briefing.h"
#include "json_reader.h"

#include <QByteArray>
#include <variant>

namespace pinnet {

// Either the whole briefing or why not: no partial briefing is ever produced.
using BriefingResult = std::variant<Briefing, DecodeError>;

BriefingResult decodeBriefing(const QByteArray &body);

} // namespace pinnet
