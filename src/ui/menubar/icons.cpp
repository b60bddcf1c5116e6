/*
 * Looks up symbol SVGs in the Qt resources, recolours them by text replacement and renders them as
 * images, pixmaps or scalable icons. Rendering runs through one chain: contains guards svg, the
 * coloured svg feeds renderInto, and both image and the icon engine draw with that. symbolicSvg
 * takes another route: it replays a drawing into a paint device that records shapes instead of
 * pixels, then writes those shapes out as a new SVG of filled paths. Unknown names give empty or
 * transparent results rather than errors.
 */
#include "icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStandardPaths>
#include <QSvgRenderer>

namespace pinnet::Icons {

namespace {

const QString kPrefix = QStringLiteral(":/pinnet/icons/");
constexpr QLatin1StringView kPlaceholder("currentColor");

QString resourcePath(const QString &symbolName)
{
    return kPrefix + symbolName + QStringLiteral(".svg");
}

// Paints `symbolName` into `painter` over `target`; false for an unknown or broken file.
bool renderInto(QPainter &painter, const QString &symbolName, const QColor &color,
                const QRectF &target)
{
    const QByteArray data = svg(symbolName, color);
    if (data.isEmpty()) return false;
    QSvgRenderer renderer(data);
    if (!renderer.isValid()) return false;
    painter.save();
    // The colour written into the SVG has no alpha, so transparency is applied here, on top of
    // what the painter already has: a colour at 0.5 on a painter at 0.5 draws at 0.25.
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, target);
    painter.restore();
    return true;
}

// Holds just a symbol name and a colour and renders the SVG afresh for each request, so the icon
// stays sharp at any size and pixel ratio.
class SymbolIconEngine : public QIconEngine
{
public:
    SymbolIconEngine(QString symbolName, QColor color)
        : m_symbol(std::move(symbolName)), m_color(std::move(color))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The symbol is kept square and centred: a 40 × 16 rectangle gives a side of 16, starting
        // 12 from the left edge.
        const int side = qMin(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2.0,
                            rect.y() + (rect.height() - side) / 2.0, side, side);
        renderInto(*painter, m_symbol, colorFor(mode), square);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // The pixmap is a square of the shorter side, so it can be smaller than the size asked
        // for.
        return Icons::pixmap(m_symbol, qMin(size.width(), size.height()), colorFor(mode), scale);
    }

    QIconEngine *clone() const override { return new SymbolIconEngine(m_symbol, m_color); }
    QString key() const override { return QStringLiteral("pinnet-symbol"); }
    QString iconName() override { return themeIconName(m_symbol); }
    // A name without a file makes the whole QIcon report itself as null, although the engine
    // object exists.
    bool isNull() override { return !contains(m_symbol); }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        QColor c = m_color;
        // Scales the colour's own alpha instead of setting a fixed one, so a colour at 0.5 fades
        // to 0.2. Other modes look the same as the normal one.
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.4f);
        return c;
    }

    QString m_symbol;
    QColor m_color;
};

// A paint engine that draws nothing and instead collects every painted shape as a filled
// outline: fills as they are, strokes widened into their outlines by QPainterPathStroker.
class OutlineEngine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating pens, transforms or paths itself, so
    // shapes arrive unaltered. The base class passes rectangles, ellipses and lines on to drawPath
    // or drawPolygon, so those two are enough to catch them.
    OutlineEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &changed) override
    {
        // The flags tell which parts of the state are new; the rest must keep the values
        // remembered from earlier calls.
        const auto dirty = changed.state();
        if (dirty & DirtyPen) m_pen = changed.pen();
        if (dirty & DirtyBrush) m_brush = changed.brush();
        if (dirty & DirtyTransform) m_transform = changed.transform();
    }

    void drawPath(const QPainterPath &path) override
    {
        // The fill is recorded before the stroke because the order of the list is the painting
        // order, and the stroke belongs on top.
        if (m_brush.style() != Qt::NoBrush) add(m_transform.map(path));
        stroke(path);
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (count < 2) return;
        QPainterPath path(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        // A polyline is open and has no interior, so it gets a stroke but no closing edge and no
        // fill.
        if (mode == PolylineMode) {
            stroke(path);
            return;
        }
        path.closeSubpath();
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        drawPath(path);
    }

    // Bitmaps have no outline to collect, so they leave no shape behind.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}

    const QList<QPainterPath> &shapes() const { return m_shapes; }

private:
    void stroke(const QPainterPath &path)
    {
        if (m_pen.style() == Qt::NoPen || m_pen.widthF() <= 0) return;
        // The path is widened in its own coordinates and transformed afterwards, so the line width
        // scales with the drawing: a pen of 1.5 under a scale of 2 gives an outline 3 wide.
        QPainterPathStroker stroker(m_pen);
        QPainterPath outline = stroker.createStroke(path);
        // A stroke's outline can overlap itself at joins and crossings; under the odd-even rule
        // those overlaps would turn into holes.
        outline.setFillRule(Qt::WindingFill);
        add(m_transform.map(outline));
    }

    void add(QPainterPath path)
    {
        if (!path.isEmpty()) m_shapes.append(std::move(path));
    }

    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    QList<QPainterPath> m_shapes;
};

// A square device of `side` units at 96 dpi that exists only to hand its OutlineEngine to a
// QPainter. The engine is mutable because paintEngine() is const but must return a pointer the
// painter can modify.
class OutlineDevice : public QPaintDevice
{
public:
    explicit OutlineDevice(int side) : m_side(side) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const OutlineEngine &engine() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return m_side;
        case PdmWidthMM:
        case PdmHeightMM:
            // 25.4 mm per inch over 96 dots, in whole numbers: a side of 96 gives 25.
            return m_side * 254 / 960; // as at 96 dpi
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int m_side;
    mutable OutlineEngine m_engine;
};

// Writes a coordinate with at most three decimals: 2.500 becomes "2.5" and 3.000 becomes "3". The
// fixed format always has a decimal point, which stops the trimming, so 10 doesn't shrink to 1. A
// tiny negative such as -0.0001 rounds to "-0" and is written as "0".
QString number(qreal v)
{
    QString s = QString::number(v, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

// Turns the path's elements into SVG path commands; a move to (1, 2) and a line to (3, 4) give "M1
// 2L3 4Z". Qt stores a cubic curve as one CurveTo element followed by two data elements, which
// become the three points after a single "C".
QString pathData(const QPainterPath &path)
{
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // A new move ends the previous subpath. Closing them all is harmless here, since the
            // shapes are only filled and a fill closes its outline anyway.
            if (i > 0) d += QLatin1Char('Z');
            d += QLatin1Char('M');
            break;
        case QPainterPath::LineToElement:
            d += QLatin1Char('L');
            break;
        case QPainterPath::CurveToElement:
            d += QLatin1Char('C');
            break;
        case QPainterPath::CurveToDataElement:
            d += QLatin1Char(' ');
            break;
        }
        d += number(e.x) + QLatin1Char(' ') + number(e.y);
    }
    if (!d.isEmpty()) d += QLatin1Char('Z');
    return d;
}

} // namespace

QStringList symbolNames()
{
    QStringList names;
    const QDir dir(kPrefix);
    for (const QString &file : dir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        names.append(file.chopped(4));
    return names;
}

QStringList traySymbolNames()
{
    return {
        QStringLiteral("brain.head.profile"),
        QStringLiteral("calendar"),
        QStringLiteral("calendar.badge.clock"),
        QStringLiteral("calendar.badge.exclamationmark"),
        QStringLiteral("checklist"),
        QStringLiteral("checkmark.circle"),
        QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("record.circle"),
    };
}

bool contains(const QString &symbolName)
{
    // Refusing a slash keeps the lookup to files directly in the icon folder.
    return !symbolName.isEmpty() && !symbolName.contains(QLatin1Char('/')) &&
           QFile::exists(resourcePath(symbolName));
}

QByteArray svg(const QString &symbolName)
{
    if (!contains(symbolName)) return {};
    QFile file(resourcePath(symbolName));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray svg(const QString &symbolName, const QColor &color)
{
    QByteArray data = svg(symbolName);
    data.replace(QByteArray(kPlaceholder.data(), kPlaceholder.size()),
                 color.name(QColor::HexRgb).toLatin1());
    return data;
}

QImage image(const QString &symbolName, int size, const QColor &color, qreal devicePixelRatio)
{
    // A size of 16 at a ratio of 1.5 gives 24 pixels. The lower bound of 1 keeps the image valid
    // for a size of 0.
    const int side = qMax(1, qRound(size * devicePixelRatio));
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        renderInto(painter, symbolName, color, QRectF(0, 0, side, side));
    }
    // Set only after painting: the target rectangle above is in real pixels, and a painter on an
    // image that already had a ratio of 2 would draw it twice as large.
    img.setDevicePixelRatio(devicePixelRatio);
    return img;
}

QPixmap pixmap(const QString &symbolName, int size, const QColor &color, qreal devicePixelRatio)
{
    return QPixmap::fromImage(image(symbolName, size, color, devicePixelRatio));
}

QIcon icon(const QString &symbolName, const QColor &color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(symbolName, color));
}

QColor trayPixmapColor()
{
    return QColor(0xf2, 0xf2, 0xf2);
}

QIcon appIcon()
{
    return QIcon::fromTheme(QStringLiteral("pinnet"),
                            QIcon(QStringLiteral(":/pinnet/app/pinnet.svg")));
}

QString themeIconName(const QString &symbolName)
{
    QString name = symbolName;
    // Two symbols whose names differ only in a dot against a dash would end up with the same theme
    // name.
    name.replace(QLatin1Char('.'), QLatin1Char('-'));
    return QStringLiteral("pinnet-") + name + QStringLiteral("-symbolic");
}

QByteArray symbolicSvg(const QString &symbolName, const QColor &color)
{
    // The uncoloured source is enough, because the recording keeps only geometry: the drawing's
    // own colours and opacities are dropped, and each shape gets `color`.
    const QByteArray source = svg(symbolName);
    if (source.isEmpty()) return {};
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) return {};
    const QSize size = renderer.defaultSize();

    OutlineDevice device(qMax(size.width(), size.height()));
    {
        // The inner block ends the painter before the shapes are read and before the device goes
        // away.
        QPainter painter(&device);
        renderer.render(&painter, QRectF(QPointF(0, 0), size));
    }

    const QString fill = color.name(QColor::HexRgb);
    QString out =
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                       "viewBox=\"0 0 %1 %2\">\n")
            .arg(size.width())
            .arg(size.height());
    for (const QPainterPath &shape : device.engine().shapes()) {
        // Nonzero is SVG's default fill rule, so only odd-even shapes need the attribute.
        out +=
            QStringLiteral("  <path fill=\"%1\"%2 d=\"%3\"/>\n")
                .arg(fill,
                     shape.fillRule() == Qt::OddEvenFill ? QStringLiteral(" fill-rule=\"evenodd\"")
                                                         : QString(),
                     pathData(shape));
    }
    out += QStringLiteral("</svg>\n");
    return out.toUtf8();
}

QString themeSearchPath()
{
    // One icon stands as proof that a root holds the set, so "calendar" has to remain among the
    // installed theme icons, or no root will match.
    const QString probe = QStringLiteral("/hicolor/scalable/apps/") +
                          themeIconName(QStringLiteral("calendar")) + QStringLiteral(".svg");
    // The order matters, as the first root containing the probe file wins: the folders compiled in
    // come before the user's and the system's data folders.
    QStringList roots;
#ifdef PINNET_ICONS_FROM_BINDIR
    // An installed program finds the theme beside it, wherever the prefix was moved.
    if (QCoreApplication::instance())
        roots.append(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                     QStringLiteral(PINNET_ICONS_FROM_BINDIR));
#endif
#ifdef PINNET_BUILD_ICON_THEME_DIR
    // A program run from the build tree uses the icons the build generated.
    roots.append(QStringLiteral(PINNET_BUILD_ICON_THEME_DIR));
#endif
    for (const QString &data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        roots.append(data + QStringLiteral("/icons"));
    for (const QString &root : std::as_const(roots)) {
        if (QFileInfo::exists(root + probe)) return QDir::cleanPath(root);
    }
    return {};
}

} // namespace pinnet::Icons
