/*
 * Decides the texts, tone and colours of the spending section from a Spending block, without
 * widgets or state of its own. The section asks isRevealed() first and passes the answer to
 * spendingSummary(); the other functions serve the figures once they are shown.
 */
#include "spending_texts.h"

#include "model/formatters.h"

namespace pinnet {

bool isRevealed(std::optional<Instant> revealedAt, Instant now)
{
    // A reveal at 1000.5 against a last tick at 1000 gives -0.5, which counts as revealed; exactly
    // 90 does not.
    return revealedAt && now - *revealedAt < kRevealSeconds;
}

QString spendingSummary(const Spending &spending, bool revealed)
{
    if (!revealed) return QStringLiteral("hidden");
    return Formatters::currency(spending.mtd) + QStringLiteral(" MTD");
}

ComparisonLine comparisonLine(const Spending &spending)
{
    ComparisonLine line;
    const std::optional<double> delta = spending.deltaFraction;
    const bool ahead = delta && *delta > 0;
    line.tone = ahead ? Tone::warning : Tone::secondary;
    if (const std::optional<QString> pace = spending.paceLabel()) {
        if (delta)
            line.arrow =
                ahead ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right");
        line.text = *pace;
    } else {
        line.text = QStringLiteral("no comparison for last month");
        // Without a pace label the warning tone is taken back, even if the fraction is above zero.
        line.tone = Tone::secondary;
    }
    return line;
}

std::optional<QColor> bucketMarkerColor(const Bucket &bucket)
{
    const std::optional<RgbColor> rgb = cssHex(bucket.color);
    if (!rgb) return std::nullopt;
    return QColor(rgb->red, rgb->green, rgb->blue);
}

QString staleNote(const Spending &spending)
{
    return QStringLiteral("as of ") + spending.asOf;
}

} // namespace pinnet
