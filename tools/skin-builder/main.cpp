// skin-builder: renders the pictures of the program folder from the vector
// sources of data/skins and the rectangles of a layout file.
//
//   skin-builder SOURCE_DIR LAYOUT_FILE PROGRAM_DIR
//
// SOURCE_DIR holds theme.ini and the SVG drawings; LAYOUT_FILE is the layout
// file whose rectangles the window pictures follow (every language shares
// them); PROGRAM_DIR receives skins/, skins/Menu/, skins/DefaultPic/,
// skins/res/ and icons/. Every picture is written only when its bytes
// changed, so programs that watch the folder see no needless updates.
//
// Every drawing is rendered twice from the same sources: at the layout's
// size (NAME.EXT) and at twice that size (NAME@2x.EXT) for screens scaled
// above 100 %. The second pass paints the same code into pictures with a
// device pixel ratio of 2, so every coordinate stays a layout pixel. Left
// at 1x: masks (they only give shapes, which the program takes from the
// 1x file in layout pixels), the value tip's fill (one flat colour), the
// desktop icons of icons/ (already a set of pixel sizes the desktop picks
// from) and the user guide's picture (printed, not shown on screen).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QBuffer>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "platform/ini/ini.h"
#include "skin/layout_entry.h"
#include "skin/program_icons.h"

namespace {

enum State { kNormal = 0, kOver = 1, kDown = 2, kDisabled = 3 };

// ---- Sources ------------------------------------------------------------------

struct Sources {
    QString dir;
    platform::ini::File theme;
    platform::ini::File layout;
    QHash<QString, QColor> colours;

    QColor Colour(const char* name) const {
        auto it = colours.find(QString::fromLatin1(name));
        if (it == colours.end()) {
            std::fprintf(stderr, "skin-builder: colour %s missing from theme.ini\n", name);
            return Qt::magenta;
        }
        return *it;
    }
    QString Svg(const QString& name) const { return dir + "/" + name + ".svg"; }
};

int g_errors = 0;
// The pass: 1 renders NAME.EXT, 2 renders NAME@2x.EXT.
int g_ratio = 1;
bool PlainPass() { return g_ratio == 1; }

void Fail(const QString& what) {
    std::fprintf(stderr, "skin-builder: %s\n", qPrintable(what));
    ++g_errors;
}

QString Str(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The rectangle of a layout entry ("SECTION.KEY").
QRect LayoutRect(const Sources& src, const QString& sectionKey) {
    const qsizetype dot = sectionKey.indexOf('.');
    const std::string section = sectionKey.left(dot).toStdString();
    const std::string key = sectionKey.mid(dot + 1).toStdString();
    const auto value = src.layout.Find(section, key);
    if (!value) {
        Fail("layout entry " + sectionKey + " missing");
        return {};
    }
    const skin::LayoutItem item = skin::ParseLayoutItem(*value);
    return QRect(item.rect.left, item.rect.top, item.rect.Width(), item.rect.Height());
}

// Two or three comma-separated integers.
QList<int> Numbers(const std::string& text) {
    QList<int> out;
    for (const QString& part : Str(text).split(',', Qt::SkipEmptyParts)) out.append(part.trimmed().toInt());
    return out;
}

// ---- Writing --------------------------------------------------------------------

void WriteIfChanged(const QString& path, const QByteArray& bytes) {
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return;
    old.close();
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        Fail("cannot write " + path);
}

bool AllPixels(const QImage& picture, const std::function<bool(QRgb)>& test) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (!test(row[x])) return false;
    }
    return true;
}

bool OnlyBlackAndWhite(const QImage& picture) {
    return AllPixels(picture, [](QRgb p) {
        const QRgb c = p & 0x00FFFFFFu;
        return qAlpha(p) == 255 && (c == 0 || c == 0x00FFFFFFu);
    });
}

bool Opaque(const QImage& picture) {
    return AllPixels(picture, [](QRgb p) { return qAlpha(p) == 255; });
}

// "a/b@2x.png" for "a/b.png".
QString DoubleSizePath(const QString& path) {
    const QFileInfo info(path);
    return info.path() + "/" + info.completeBaseName() + "@2x." + info.suffix();
}

// Writes `picture` as `path`, or beside it as its @2x file when it was drawn
// at ratio 2.
void Save(const QImage& picture, const QString& plainPath) {
    const QString path = picture.devicePixelRatio() > 1.0 ? DoubleSizePath(plainPath) : plainPath;
    // A fixed resolution (96 dots per inch) keeps the files byte for byte the
    // same from build to build.
    QImage image = picture;
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const QString suffix = QFileInfo(path).suffix().toLower();
        bool ok = false;
        // Masks are pure black and white: one bit a pixel keeps a window's
        // mask small to read. Opaque pictures carry no alpha channel, which
        // makes the full-window pictures quicker to decode.
        if (suffix == "jpg")
            ok = image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", 95);
        else if (suffix == "bmp")
            ok = (OnlyBlackAndWhite(image) ? image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                                           : image.convertToFormat(QImage::Format_RGB888))
                     .save(&buffer, "BMP");
        else
            ok = (Opaque(image) ? image.convertToFormat(QImage::Format_RGB32) : image).save(&buffer, "PNG");
        if (!ok) {
            Fail("cannot encode " + path);
            return;
        }
    }
    WriteIfChanged(path, bytes);
}

// Straight (not premultiplied) ARGB32, each pixel as the bytes A, R, G, B,
// rows top to bottom, no header: the picture format of the notification
// item protocol.
QByteArray RawArgb32(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    bytes.reserve(argb.width() * argb.height() * 4);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = row[x];
            const char pixel[4] = {char(qAlpha(p)), char(qRed(p)), char(qGreen(p)), char(qBlue(p))};
            bytes.append(pixel, 4);
        }
    }
    return bytes;
}

// A picture of w x h layout pixels at the pass's ratio: painters on it draw
// in layout pixels.
QImage NewImage(int w, int h, const QColor& fill = Qt::transparent,
                QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QImage image(w * g_ratio, h * g_ratio, format);
    image.setDevicePixelRatio(g_ratio);
    image.fill(fill);
    return image;
}

// ---- Drawing helpers ------------------------------------------------------------

QImage RenderSvg(const QString& path, QSize size) {
    QImage image = NewImage(size.width(), size.height());
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        Fail("cannot read " + path);
        return image;
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, size.width(), size.height()));
    return image;
}

// A monochrome icon of icons/NAME.svg in `colour`.
QImage Icon(const Sources& src, const QString& name, int size, const QColor& colour) {
    QImage image = RenderSvg(src.Svg("icons/" + name), QSize(size, size));
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(0, 0, size, size), colour);
    return image;
}

void DrawIconCentred(QPainter& p, const Sources& src, const QString& name, const QRect& r, int size,
                     const QColor& colour) {
    p.drawImage(QPoint(r.x() + (r.width() - size) / 2, r.y() + (r.height() - size) / 2),
                Icon(src, name, size, colour));
}

// A rounded rectangle filled with `fill` and outlined inside its bounds with
// a 1-pixel `line` (either may be transparent).
void Box(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& line) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(line.alpha() ? QPen(line, 1.0) : Qt::NoPen);
    p.setBrush(fill.alpha() ? QBrush(fill) : Qt::NoBrush);
    p.drawRoundedRect(inner, radius, radius);
    p.restore();
}

QColor Alpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The hue / lightness field that colour pickers read their pixels from:
// hue from left to right, white at the top, full colour in the middle and
// black at the bottom.
void DrawPicker(QPainter& p, const QRect& r) {
    QImage field(r.size(), QImage::Format_RGB32);
    const int w = r.width(), h = r.height();
    for (int y = 0; y < h; ++y) {
        const double v = h > 1 ? static_cast<double>(y) / (h - 1) : 0.5;
        for (int x = 0; x < w; ++x) {
            const double hue = w > 1 ? static_cast<double>(x) / (w - 1) * 359.0 : 0.0;
            const QColor pure = QColor::fromHsvF(static_cast<float>(hue / 360.0), 1.0f, 1.0f);
            double rr = pure.redF(), gg = pure.greenF(), bb = pure.blueF();
            if (v < 0.5) {  // towards white
                const double t = 1.0 - v * 2.0;
                rr += (1.0 - rr) * t;
                gg += (1.0 - gg) * t;
                bb += (1.0 - bb) * t;
            } else {  // towards black
                const double t = 1.0 - (v - 0.5) * 2.0;
                rr *= t;
                gg *= t;
                bb *= t;
            }
            field.setPixel(x, y, qRgb(qRound(rr * 255), qRound(gg * 255), qRound(bb * 255)));
        }
    }
    p.drawImage(r.topLeft(), field);
}

void DrawSwitch(QPainter& p, const Sources& src, const QRectF& r, bool on, State s) {
    QColor track = on ? src.Colour("Accent") : src.Colour("RaisedLine");
    QColor knob = on ? QColor(Qt::white) : src.Colour("Icon");
    if (s == kOver) {
        track = on ? src.Colour("AccentHover").lighter(130) : src.Colour("HoverLine");
        knob = Qt::white;
    } else if (s == kDown) {
        track = on ? src.Colour("AccentDeep") : src.Colour("Accent");
        knob = Qt::white;
    } else if (s == kDisabled) {
        track = src.Colour("Disabled");
        knob = src.Colour("DisabledIcon");
    }
    // "Down" on an off switch shows where a press takes it: on.
    const bool knobRight = on || s == kDown;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = r.height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(r, radius, radius);
    const double d = r.height() - 6.0;
    const double x = knobRight ? r.right() - 3.0 - d : r.left() + 3.0;
    p.setBrush(knob);
    p.drawEllipse(QRectF(x, r.top() + 3.0, d, d));
    p.restore();
}

// ---- Controls --------------------------------------------------------------------

// Draws one control of a window picture in `state`.
void DrawControl(QPainter& p, const Sources& src, const QRect& r, const QString& style, State s) {
    const QStringList words = style.split(' ', Qt::SkipEmptyParts);
    const QString kind = words.value(0);
    const QString arg = words.value(1);
    const double radius = 8.0;
    const QColor raised = src.Colour("Raised"), raisedLine = src.Colour("RaisedLine");
    const QColor hover = src.Colour("Hover"), hoverLine = src.Colour("HoverLine");
    const QColor accent = src.Colour("Accent"), tint = src.Colour("AccentTint");
    const QColor dis = src.Colour("Disabled"), disLine = src.Colour("DisabledLine");
    const QColor icon = src.Colour("Icon"), iconHover = src.Colour("IconHover"), disIcon = src.Colour("DisabledIcon");
    const QColor iconColour[4] = {icon, iconHover, accent, disIcon};

    if (kind == "none") return;
    if (kind == "button" || kind == "dropdown" || kind == "seg" || kind == "step") {
        const QColor fills[4] = {raised, hover, tint, dis};
        const QColor lines[4] = {raisedLine, hoverLine, accent, disLine};
        Box(p, r, kind == "step" ? 6.0 : radius, fills[s], lines[s]);
        if (kind == "dropdown") {
            const QRect arrow(r.right() - 27, r.top(), 24, r.height());
            DrawIconCentred(p, src, "chevron", arrow, 16, iconColour[s]);
        } else if (kind == "seg") {
            DrawIconCentred(p, src, arg, r, 22, iconColour[s]);
        } else if (kind == "step") {
            DrawIconCentred(p, src, arg, r, 16, iconColour[s]);
        }
        return;
    }
    if (kind == "primary") {
        const QColor fills[4] = {src.Colour("AccentDeep"), src.Colour("AccentHover"), src.Colour("AccentDown"), dis};
        const QColor lines[4] = {Alpha(accent, 110), Alpha(accent, 200), accent, disLine};
        Box(p, r, radius, fills[s], lines[s]);
        return;
    }
    if (kind == "ghost") {
        const QColor fills[4] = {Qt::transparent, hover, tint, Qt::transparent};
        const QColor lines[4] = {raisedLine, hoverLine, accent, disLine};
        Box(p, r, radius, fills[s], lines[s]);
        return;
    }
    if (kind == "tab") {
        p.save();
        if (s == kOver) Box(p, r, radius, QColor(255, 255, 255, 10), Qt::transparent);
        if (s == kDown) Box(p, r, radius, tint, Qt::transparent);
        const QColor lines[4] = {raisedLine, hoverLine, accent, disLine};
        const int thick = s == kDown ? 3 : 1;
        p.fillRect(QRect(r.left() + 6, r.bottom() + 1 - thick, r.width() - 12, thick), lines[s]);
        p.restore();
        return;
    }
    if (kind == "icon" || kind == "danger") {
        const bool danger = kind == "danger";
        const QColor fills[4] = {Qt::transparent, danger ? src.Colour("Danger") : hover,
                                 danger ? src.Colour("Danger").darker(140) : tint, Qt::transparent};
        Box(p, r, radius, fills[s], Qt::transparent);
        QColor c = iconColour[s];
        if (danger && (s == kOver || s == kDown)) c = Qt::white;
        DrawIconCentred(p, src, arg, r, qMin(r.width(), r.height()) * 5 / 8, c);
        return;
    }
    if (kind == "slot") {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QColor lines[4] = {raisedLine, hoverLine, accent, disLine};
        p.setBrush(src.Colour("Field"));
        QPen pen(lines[s], 1.5, Qt::DashLine);
        pen.setDashPattern({3.0, 3.0});
        p.setPen(pen);
        p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 10, 10);
        p.restore();
        const QColor plus[4] = {Alpha(icon, 120), iconHover, accent, disIcon};
        DrawIconCentred(p, src, "plus", r, 20, plus[s]);
        return;
    }
    if (kind == "ring") {
        // The ring's band is what the frame mask leaves of the button.
        const QColor bands[4] = {src.Colour("Panel"), hoverLine, accent, src.Colour("Panel")};
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath band;
        band.addRoundedRect(QRectF(r), 14, 14);
        QPainterPath hole;
        hole.addRoundedRect(QRectF(r).adjusted(4, 4, -4, -4), 10, 10);
        p.fillPath(band.subtracted(hole), bands[s]);
        if (s == kNormal || s == kDisabled) {
            p.setPen(QPen(s == kNormal ? raisedLine : disLine, 1.0));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(r).adjusted(2.5, 2.5, -2.5, -2.5), 12, 12);
        }
        p.restore();
        return;
    }
    if (kind == "label") {
        if (s == kOver) Box(p, r, radius, QColor(255, 255, 255, 10), Qt::transparent);
        if (s == kDown) Box(p, r, radius, tint, Qt::transparent);
        return;
    }
    if (kind == "picker") {
        const auto field = [&](QPainter& painter) {
            DrawPicker(painter, r);
            Box(painter, QRectF(r).adjusted(-1, -1, 1, 1), 2, Qt::transparent, raisedLine);
        };
        const int ratio = qRound(p.device()->devicePixelRatioF());
        if (ratio == 1) {
            field(p);
            return;
        }
        // Colours are picked from the field's pixels. At twice the size each
        // plain pixel of the field (with what the frame's corners leave on
        // it) is repeated, not drawn again: a pick at a layout point reads
        // the same colour at either size. The frame outside stays sharp.
        field(p);
        QImage plain(r.width() + 2, r.height() + 2, QImage::Format_ARGB32_Premultiplied);
        plain.fill(Qt::transparent);
        {
            QPainter pp(&plain);
            pp.translate(1 - r.left(), 1 - r.top());
            field(pp);
        }
        QImage repeated = plain.copy(1, 1, r.width(), r.height())
                              .scaled(r.size() * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        repeated.setDevicePixelRatio(ratio);
        p.drawImage(r.topLeft(), repeated);
        return;
    }
    if (kind == "swatch") {
        const QList<int> rgb = Numbers(src.theme.GetString("Swatches", arg.toStdString(), ""));
        if (rgb.size() != 3) {
            Fail("swatch " + arg + " missing from theme.ini");
            return;
        }
        Box(p, r, 6, QColor(rgb[0], rgb[1], rgb[2]), QColor(255, 255, 255, 40));
        return;
    }
    if (kind == "toggle") {
        DrawSwitch(p, src, r, false, s);
        return;
    }
    if (kind == "record") {
        const QColor red = src.Colour("Record");
        const QColor fills[4] = {raised, hover, Alpha(red, 60), dis};
        const QColor lines[4] = {raisedLine, hoverLine, red, disLine};
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(fills[s]);
        p.setPen(QPen(lines[s], 2.0));
        p.drawEllipse(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5));
        const QColor dots[4] = {red, red.lighter(120), red.lighter(125), disIcon};
        p.setPen(Qt::NoPen);
        p.setBrush(dots[s]);
        const double d = s == kDown ? r.width() * 0.34 : r.width() * 0.3;
        if (s == kDown) {  // recording: a stop square in a red ring
            p.drawRoundedRect(QRectF(r.center().x() + 0.5 - d / 2, r.center().y() + 0.5 - d / 2, d, d), 4, 4);
        } else {
            p.drawEllipse(QRectF(r.center().x() + 0.5 - d / 2, r.center().y() + 0.5 - d / 2, d, d));
        }
        p.restore();
        return;
    }
    if (kind == "well") {
        Box(p, QRectF(r).adjusted(-4, -4, 4, 4), 10, src.Colour("List"), src.Colour("PanelLine"));
        return;
    }
    if (kind == "field") {
        Box(p, QRectF(r).adjusted(-4, -4, 4, 4), 6, src.Colour("Edit"), raisedLine);
        return;
    }
    Fail("unknown style " + style);
}

// ---- Window pictures --------------------------------------------------------------

QImage BackgroundBase(const Sources& src) {
    const QSize size(856, 700);
    QImage base = RenderSvg(src.Svg("background"), size);
    QPainter p(&base);
    p.drawImage(0, 0, RenderSvg(src.Svg("frame"), size));
    p.fillRect(QRect(QPoint(0, 0), size), src.Colour("Veil"));
    return base;
}

void DrawChrome(QPainter& p, const Sources& src, const QString& chrome, QSize size, const QImage& base) {
    const QColor panel = src.Colour("Panel"), line = src.Colour("PanelLine");
    p.fillRect(QRect(QPoint(0, 0), size), src.Colour("Window"));
    if (chrome == "main" || chrome == "editor") {
        // The left column; the page area to its right shows the background.
        p.fillRect(QRect(0, 0, 313, size.height()), panel);
        p.fillRect(QRect(312, 0, 1, size.height()), line);
        p.drawImage(313, 0, base);
        if (chrome == "main") {
            // The main window's column holds three groups: the title, the
            // profile slots with their import and export, and the macro and
            // recoil lists. A hairline runs halfway between two groups, so it
            // follows the layout file.
            const auto hairline = [&](const QRect& above, const QRect& below) {
                const int y = (above.y() + above.height() + below.y()) / 2;
                p.fillRect(QRect(24, y, 265, 1), line);
            };
            hairline(LayoutRect(src, "MAIN.1"), LayoutRect(src, "SYNC.21"));
            hairline(LayoutRect(src, "SYNC.7"), LayoutRect(src, "ADVANCE.9"));
        } else {
            p.fillRect(QRect(24, 80, 265, 1), line);
        }
        // A hairline of the accent along the top edge.
        QLinearGradient glow(0, 0, size.width(), 0);
        glow.setColorAt(0.0, Alpha(src.Colour("Accent"), 0));
        glow.setColorAt(0.5, Alpha(src.Colour("Accent"), 170));
        glow.setColorAt(1.0, Alpha(src.Colour("Accent"), 0));
        p.fillRect(QRect(0, 0, size.width(), 2), glow);
        return;
    }
    // Dialogs: a raised panel with a darker title band.
    p.fillRect(QRect(QPoint(0, 0), size), panel);
    p.fillRect(QRect(0, 0, size.width(), 64), src.Colour("Window"));
    p.fillRect(QRect(0, 64, size.width(), 1), line);
    p.fillRect(QRect(0, 0, size.width(), 2), src.Colour("Accent"));
    p.setPen(src.Colour("RaisedLine"));
    p.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
}

// Black inside, white outside: the shape of a window with rounded corners.
QImage RoundedMask(QSize size, double radius) {
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    p.drawPath(path);
    return mask;
}

void BuildScreens(const Sources& src, const QString& out) {
    const QImage base = BackgroundBase(src);
    static const char* const kStateKeys[4] = {"Main", "Over", "Down", "Disabled"};
    const std::string prefix = "Screen.";
    std::vector<std::string> screens;
    for (const char* s : {"MOUSESCREEN", "SENSISCREEN", "LIGHTSCREEN", "MACRO_EDIT_SCREEN", "PRESSUREGUN_EDIT_SCREEN",
                          "SEL_MACRO_SCREEN", "PROGRAMS_SCREEN", "DPICOLOR_SCREEN", "OPTION_SCREEN", "WARN_SCREEN",
                          "WARN_SCREEN2"})
        screens.emplace_back(s);
    for (const std::string& screen : screens) {
        const std::string themeSection = prefix + screen;
        if (!src.theme.HasSection(themeSection)) {
            Fail("theme.ini has no section " + Str(themeSection));
            continue;
        }
        const QList<int> size = Numbers(src.theme.GetString(themeSection, "Size", ""));
        if (size.size() != 2) {
            Fail("bad Size of " + Str(themeSection));
            continue;
        }
        const QSize wsize(size[0], size[1]);
        const QString chrome = Str(src.theme.GetString(themeSection, "Chrome", "dialog"));
        const QStringList groups = Str(src.theme.GetString(themeSection, "Groups", "")).split(' ', Qt::SkipEmptyParts);
        for (int s = 0; s < 4; ++s) {
            const std::string file = src.layout.GetString(screen, kStateKeys[s], "");
            if (file.empty()) {
                Fail("layout has no " + Str(screen) + "/" + kStateKeys[s]);
                continue;
            }
            QImage image = NewImage(wsize.width(), wsize.height());
            QPainter p(&image);
            DrawChrome(p, src, chrome, wsize, base);
            for (const QString& group : groups) {
                const std::string groupSection = "Group." + group.toStdString();
                for (const std::string& key : src.theme.Keys(groupSection)) {
                    const QRect r = LayoutRect(src, Str(key));
                    if (r.isEmpty()) continue;
                    DrawControl(p, src, r, Str(src.theme.GetString(groupSection, key, "")), static_cast<State>(s));
                }
            }
            p.end();
            Save(image, out + "/skins/" + Str(file));
        }
        const int corner = src.theme.GetInt(themeSection, "Mask", 0);
        const std::string maskFile = src.layout.GetString(screen, "Mask", "");
        if (PlainPass() && corner > 0 && !maskFile.empty()) Save(RoundedMask(wsize, corner), out + "/skins/" + Str(maskFile));
    }
}

// ---- Buttons with their own pictures ---------------------------------------------------

void BuildOwnPictures(const Sources& src, const QString& out) {
    static const char* const kSuffix[4] = {"_normal.png", "_over.png", "_down.png", "_disable.png"};
    for (const std::string& name : src.theme.Keys("OwnPictures")) {
        const QStringList parts = Str(src.theme.GetString("OwnPictures", name, "")).split(',');
        if (parts.size() != 3) {
            Fail("bad OwnPictures entry " + Str(name));
            continue;
        }
        const int w = parts[0].trimmed().toInt(), h = parts[1].trimmed().toInt();
        const QStringList style = parts[2].trimmed().split(' ', Qt::SkipEmptyParts);
        for (int s = 0; s < 4; ++s) {
            const State state = static_cast<State>(s);
            QImage image = NewImage(w, h);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            const QRect r(0, 0, w, h);
            const QString kind = style.value(0);
            if (kind == "badge") {
                const QColor fills[4] = {src.Colour("Raised"), src.Colour("Hover"), src.Colour("AccentTint"),
                                         src.Colour("Disabled")};
                const QColor lines[4] = {src.Colour("RaisedLine"), src.Colour("HoverLine"), src.Colour("Accent"),
                                         src.Colour("DisabledLine")};
                p.setBrush(fills[s]);
                p.setPen(QPen(lines[s], 1.5));
                const double d = qMin(w, h) - 8.0;
                p.drawEllipse(QRectF((w - d) / 2.0, (h - d) / 2.0, d, d));
            } else if (kind == "link") {
                const QColor colours[4] = {src.Colour("HoverLine"), src.Colour("Icon"), src.Colour("Accent"),
                                           src.Colour("DisabledLine")};
                const bool toRight = style.value(1) == "right";
                const double y = h / 2.0;
                p.setPen(QPen(colours[s], 1.5, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(toRight ? 0.0 : 5.0, y), QPointF(toRight ? w - 5.0 : w, y));
                p.setPen(Qt::NoPen);
                p.setBrush(colours[s]);
                p.drawEllipse(QPointF(toRight ? w - 4.0 : 4.0, y), 3.2, 3.2);
            } else if (kind == "switch") {
                DrawSwitch(p, src, QRectF(r), style.value(1) == "on", state);
            } else {
                DrawControl(p, src, r, style.join(' '), state);
            }
            p.end();
            Save(image, out + "/skins/" + Str(name) + kSuffix[s]);
        }
    }
}

// ---- Drop-down menus --------------------------------------------------------------------

// Three identical rows, so that stretching the picture to any number of rows
// repeats whole rows: rows in the normal, hover or pressed look.
QImage MenuPicture(const Sources& src, int w, int row, State s) {
    const int h = row * 3;
    QImage image = NewImage(w, h, QColor("#141a22"));
    QPainter p(&image);
    const QColor fills[3] = {QColor("#141a22"), src.Colour("AccentTint"), src.Colour("AccentDown")};
    for (int i = 0; i < 3; ++i) {
        const QRect r(0, i * row, w, row);
        p.fillRect(r, fills[s]);
        if (s != kNormal) p.fillRect(QRect(1, r.top(), 3, row), src.Colour("Accent"));
        if (s == kNormal && i > 0) p.fillRect(QRect(8, r.top(), w - 16, 1), QColor(255, 255, 255, 12));
    }
    p.fillRect(QRect(0, 0, w, 1), src.Colour("RaisedLine"));
    p.fillRect(QRect(0, h - 1, w, 1), src.Colour("RaisedLine"));
    p.fillRect(QRect(0, 0, 1, h), src.Colour("RaisedLine"));
    p.fillRect(QRect(w - 1, 0, 1, h), src.Colour("RaisedLine"));
    return image;
}

void BuildMenus(const Sources& src, const QString& out) {
    for (const std::string& name : src.theme.Keys("Menus")) {
        const QStringList parts = Str(src.theme.GetString("Menus", name, "")).split(',');
        if (parts.size() < 2) {
            Fail("bad Menus entry " + Str(name));
            continue;
        }
        const int w = parts[0].trimmed().toInt(), row = parts[1].trimmed().toInt();
        const QString base = out + "/skins/Menu/" + Str(name);
        Save(MenuPicture(src, w, row, kNormal), base + "_normal.jpg");
        Save(MenuPicture(src, w, row, kOver), base + "_over.jpg");
        for (int i = 2; i < parts.size(); ++i) {
            const QString extra = parts[i].trimmed();
            if (extra == "down") Save(MenuPicture(src, w, row, kDown), base + "_down.jpg");
            if (extra == "mask" && PlainPass()) Save(RoundedMask(QSize(w, row * 3), 6), base + ".bmp");
        }
    }
}

// ---- Fixed pictures ----------------------------------------------------------------------

QImage Ring(QSize size, double radius, double width) {
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    QPainterPath band;
    band.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    QPainterPath hole;
    hole.addRoundedRect(QRectF(width, width, size.width() - 2 * width, size.height() - 2 * width), radius - width,
                        radius - width);
    p.fillPath(band.subtracted(hole), Qt::black);
    return mask;
}

void BuildFixedPictures(const Sources& src, const QString& out) {
    const QString skins = out + "/skins/";
    const QString def = skins + "DefaultPic/";
    Save(RenderSvg(src.Svg("frame"), QSize(856, 700)), def + "Frame.png");
    Save(RenderSvg(src.Svg("background"), QSize(856, 700)), def + "BGDef.jpg");
    Save(RenderSvg(src.Svg("profile"), QSize(64, 64)), def + "ProfileDef.jpg");

    // Pictures that a layout entry names: drawn at the size of its rectangle.
    struct Named {
        const char* entry;
        const char* svg;
        const char* folder;
    };
    for (const Named& n : {Named{"MAIN_PIC.LOGO", "logo", "DefaultPic/"}, Named{"MOUSE_PIC.Mouse", "mouse_top", "DefaultPic/"},
                           Named{"MOUSE_PIC.Light", "mouse_light", "DefaultPic/"},
                           Named{"PRESSUREGUN_EDIT_POS.11", "recoil_pattern", ""},
                           Named{"PRESSUREGUN_EDIT_POS.12", "recoil_shot", ""},
                           Named{"PRESSUREGUN_EDIT_POS.40", "recoil_preset", "DefaultPic/"}}) {
        const QString entry = Str(n.entry);
        const qsizetype dot = entry.indexOf('.');
        const auto value = src.layout.Find(entry.left(dot).toStdString(), entry.mid(dot + 1).toStdString());
        if (!value) {
            Fail("layout entry " + entry + " missing");
            continue;
        }
        const skin::LayoutItem item = skin::ParseLayoutItem(*value);
        const QSize size(item.rect.Width(), item.rect.Height());
        Save(RenderSvg(src.Svg(Str(n.svg)), size), skins + Str(n.folder) + Str(item.text));
    }

    // Slider knob, and the knob of a slider that takes no input: the same
    // shape in the greys of the disabled controls.
    {
        const auto knob = [](const QColor& disk, const QColor& centre) {
            QImage ball = NewImage(20, 20);
            QPainter p(&ball);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 90));
            p.drawEllipse(QRectF(1, 2, 18, 18));
            p.setBrush(disk);
            p.drawEllipse(QRectF(1.5, 1, 17, 17));
            p.setBrush(centre);
            p.drawEllipse(QRectF(6, 5.5, 8, 8));
            return ball;
        };
        Save(knob(Qt::white, src.Colour("Accent")), skins + "ball.png");
        Save(knob(src.Colour("DisabledIcon"), src.Colour("Disabled")), skins + "ball_disabled.png");
    }
    // Value tip: the window takes the size and shape of tip.bmp and fills
    // itself with the accent; tip.jpg is its background picture.
    if (PlainPass()) {
        const QSize size(38, 32);
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(0, 0, 38, 26), 6, 6);
        QPainterPath pointer;
        pointer.moveTo(13, 25);
        pointer.lineTo(19, 32);
        pointer.lineTo(25, 25);
        pointer.closeSubpath();
        bubble = bubble.united(pointer);
        QImage mask(size, QImage::Format_RGB32);
        mask.fill(Qt::white);
        {
            QPainter p(&mask);
            p.fillPath(bubble, Qt::black);
        }
        Save(mask, skins + "tip.bmp");
        QImage tip(size, QImage::Format_RGB32);
        tip.fill(src.Colour("Accent"));
        Save(tip, skins + "tip.jpg");
    }
    // Shapes of buttons.
    // The profile frames are shaped by their mask, so it has their size.
    if (PlainPass()) {
        Save(Ring(LayoutRect(src, "SYNC.21").size(), 14, 4), skins + "SYNC_Btn_Mask2.bmp");
        Save(RoundedMask(QSize(48, 24), 12), skins + "Btn_Mask2.bmp");
        Save(RoundedMask(QSize(64, 64), 32), skins + "Btn_Mask4.bmp");
    }

    // Macro event list icons and the "more" button of the name lists.
    Save(Icon(src, "press", 16, src.Colour("Accent")), skins + "icon_press.png");
    Save(Icon(src, "release", 16, QColor("#c0c8d4")), skins + "icon_release.png");
    Save(Icon(src, "clock", 16, src.Colour("Icon")), skins + "icon_delay.png");
    {
        const QColor fills[3] = {src.Colour("List"), src.Colour("Hover"), src.Colour("AccentTint")};
        const QColor icons[3] = {src.Colour("Icon"), Qt::white, src.Colour("Accent")};
        const char* const names[3] = {"btn_more_n.jpg", "btn_more_o.jpg", "btn_more_p.jpg"};
        for (int i = 0; i < 3; ++i) {
            QImage more = NewImage(24, 24, src.Colour("List"));
            QPainter p(&more);
            if (i > 0) Box(p, QRectF(0, 0, 24, 24), 6, fills[i], Qt::transparent);
            DrawIconCentred(p, src, "more", QRect(0, 0, 24, 24), 20, icons[i]);
            p.end();
            Save(more, skins + names[i]);
        }
    }

    // Program resources: scrollbar skin (215), submenu arrow (216), event
    // list icons (137 press, 138 release), picker cursor (225, hot spot in
    // the centre) and the window icon (220).
    const QString res = skins + "Res/";
    {
        const int cw = 12, ch = 16;
        QImage bar = NewImage(cw * 9, ch * 3, QColor("#141a22"), QImage::Format_RGB32);
        QPainter p(&bar);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor arrows[3] = {src.Colour("Icon"), Qt::white, src.Colour("Accent")};
        const QColor thumbs[3] = {src.Colour("HoverLine"), src.Colour("Icon"), src.Colour("Accent")};
        for (int row = 0; row < 3; ++row) {
            const QRect up(0, row * ch, cw, ch), down(cw, row * ch, cw, ch), thumb(2 * cw, row * ch, cw, ch);
            p.drawImage(up.topLeft() + QPoint(0, 2), Icon(src, "chevron", 12, arrows[row]).mirrored(false, true));
            p.drawImage(down.topLeft() + QPoint(0, 2), Icon(src, "chevron", 12, arrows[row]));
            p.setPen(Qt::NoPen);
            p.setBrush(thumbs[row]);
            p.drawRoundedRect(QRectF(thumb.left() + 3, thumb.top(), 6, ch), 3, 3);
        }
        p.end();
        Save(bar, res + "215.bmp");
    }
    {
        QImage arrow = NewImage(10, 10, Qt::black, QImage::Format_RGB32);
        QPainter p(&arrow);
        p.setPen(QPen(QColor("#c0c8d4"), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawPolyline(QPolygon({QPoint(3, 1), QPoint(7, 5), QPoint(3, 9)}));
        p.end();
        Save(arrow, res + "216.bmp");
    }
    // Resource bitmaps are drawn with black as the transparent colour.
    for (const auto& [id, name] : {std::pair{137, "press"}, std::pair{138, "release"}}) {
        QImage bitmap = NewImage(16, 16, Qt::black);
        QPainter p(&bitmap);
        p.drawImage(0, 0, Icon(src, name, 16, id == 137 ? src.Colour("Accent") : QColor("#c0c8d4")));
        p.end();
        Save(bitmap, res + QString::number(id) + ".bmp");
    }
    {
        QImage cursor = NewImage(32, 32);
        QPainter p(&cursor);
        p.setRenderHint(QPainter::Antialiasing);
        for (const auto& [colour, width] : {std::pair{QColor(0, 0, 0, 200), 4.0}, std::pair{QColor(Qt::white), 2.0}}) {
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(16, 3), QPointF(16, 11));
            p.drawLine(QPointF(16, 21), QPointF(16, 29));
            p.drawLine(QPointF(3, 16), QPointF(11, 16));
            p.drawLine(QPointF(21, 16), QPointF(29, 16));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(16, 16), 6.5, 6.5);
        }
        p.end();
        Save(cursor, res + "225.png");
    }
    Save(RenderSvg(src.Svg("app_gaming"), QSize(64, 64)), res + "220.png");

    // Program icons for the desktop entries and the notification area: a
    // set of pixel sizes already, from which the desktop takes what its
    // scale needs.
    if (!PlainPass()) return;
    const QString icons = out + "/icons/";
    for (const auto& [svg, name] : {std::pair{"app_gaming", "Gaming"}, std::pair{"app_hid", "hid"}}) {
        QFile svgFile(src.Svg(svg));
        if (svgFile.open(QIODevice::ReadOnly))
            WriteIfChanged(icons + name + ".svg", svgFile.readAll());
        else
            Fail("cannot read " + src.Svg(svg));
        for (int size : skin::kProgramIconSizes)
            Save(RenderSvg(src.Svg(svg), QSize(size, size)), icons + QString("%1-%2.png").arg(name).arg(size));
    }
    // The notification icon's own pictures, for hosts that take pixels
    // rather than a themed name. hid decodes no image formats, so they are
    // stored as the bus carries them.
    for (int size : {22, 32, 48})
        WriteIfChanged(icons + QString("hid-%1.argb32").arg(size),
                       RawArgb32(RenderSvg(src.Svg("app_hid"), QSize(size, size))));
}


// ---- The user guide's picture of the main window -------------------------------------

// The buttons page as the program shows it on a first start, with the texts
// of the layout file, for the user guide.
class HelpPicture {
public:
    HelpPicture(const Sources& src, const QString& out) : src_(src), out_(out) {
        const std::string face = src.layout.GetString("GLOBAL", "FONT", "");
        face_ = Str(face);
    }

    void Build() {
        const QString skins = out_ + "/skins/";
        main_ = LoadImage(skins + Str(src_.layout.GetString("MOUSESCREEN", "Main", "")));
        down_ = LoadImage(skins + Str(src_.layout.GetString("MOUSESCREEN", "Down", "")));
        if (main_.isNull() || down_.isNull()) return;
        QImage shot = main_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&shot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Background picture, frame and veil over the background area.
        const QRect area(313, 0, 856, 700);
        p.drawImage(area, LoadImage(skins + "DefaultPic/BGDef.jpg"));
        p.drawImage(area, LoadImage(skins + "DefaultPic/Frame.png"));
        p.fillRect(area, src_.Colour("Veil"));
        Image(p, "MAIN_PIC", "LOGO", skins + "DefaultPic/");
        Image(p, "MOUSE_PIC", "Mouse", skins + "DefaultPic/");
        // Controls cut from the window pictures: the current tabs pressed.
        for (const std::string& key : src_.theme.Keys("Group.frame")) {
            const QString k = Str(key);
            const QRect r = LayoutRect(src_, k);
            if (r.isEmpty() || k.startsWith("SYNC.2")) continue;
            const bool pressed = k == "MAIN.7" || k == "ADVANCE.9";
            p.drawImage(r.topLeft(), (pressed ? down_ : main_).copy(r));
        }
        const QRect frame = LayoutRect(src_, "SYNC.21");
        QPainterPath ring;
        ring.addRoundedRect(QRectF(frame), 14, 14);
        QPainterPath hole;
        hole.addRoundedRect(QRectF(frame).adjusted(4, 4, -4, -4), 10, 10);
        p.save();
        p.setClipPath(ring.subtracted(hole));
        p.drawImage(frame.topLeft(), down_.copy(frame));
        p.restore();
        p.drawImage(LayoutRect(src_, "SYNC.1"), LoadImage(skins + "DefaultPic/ProfileDef.jpg"));
        const QRect pref = LayoutRect(src_, "MAIN.2");
        p.drawImage(pref, LoadImage(skins + Str(Item("MAIN", "2").text) + "_normal.png"));

        const QColor white(Qt::white), grey(0xD0, 0xD0, 0xD0);
        const QString profile = Function(16);
        Caption(p, LayoutRect(src_, "MAIN.1"), Str(Item("MAIN", "1").text), 21, 400, white, Qt::AlignLeft, 3);
        for (const char* k : {"7", "8", "9"})
            Caption(p, LayoutRect(src_, QString("MAIN.") + k), Str(Item("MAIN", k).text), 18, 400,
                    std::string(k) == "7" ? white : grey, Qt::AlignHCenter);
        for (const char* k : {"10", "11", "12"})
            Caption(p, LayoutRect(src_, QString("MAIN.") + k), Str(Item("MAIN", k).text), 18, 400, grey, Qt::AlignHCenter);
        Caption(p, LayoutRect(src_, "MAIN.5").adjusted(0, 0, -28, 0), profile + " 1", 18, 400, grey, Qt::AlignLeft, 10);
        for (const char* k : {"7", "8"})
            Caption(p, LayoutRect(src_, QString("SYNC.") + k), Str(Item("SYNC", k).text), 18, 400, grey, Qt::AlignHCenter);
        for (int i = 0; i < 6; ++i)
            Caption(p, LayoutRect(src_, QString("SYNC.%1").arg(11 + i)), QString("%1 %2").arg(profile).arg(i + 1), 18, 400,
                    i == 0 ? white : grey, Qt::AlignLeft, 3);
        Caption(p, LayoutRect(src_, "ADVANCE.9"), Str(Item("ADVANCE", "9").text), 21, 700, white, Qt::AlignHCenter);
        Caption(p, LayoutRect(src_, "ADVANCE.10"), Str(Item("ADVANCE", "10").text), 18, 400, grey, Qt::AlignHCenter);
        for (const char* k : {"3", "4", "5", "6", "7"})
            Caption(p, LayoutRect(src_, QString("ADVANCE.") + k), Str(Item("ADVANCE", k).text), 18, 400, grey,
                    Qt::AlignHCenter);
        // The seven rows with the default functions of buttons 1 to 7.
        const int defaults[7] = {160, 161, 162, 192, 164, 163, 193};
        for (int b = 1; b <= 7; ++b) {
            const std::string fn = src_.layout.GetString("MOUSE", "F" + std::to_string(b), "");
            const std::string num = src_.layout.GetString("MOUSE", "F" + std::to_string(20 + b), "");
            const skin::LayoutItem function = Item("MOUSE", fn), badge = Item("MOUSE", num),
                                   link = Item("MOUSE", std::to_string(30 + b));
            for (const skin::LayoutItem* item : {&function, &badge, &link}) {
                const QRect r(item->rect.left, item->rect.top, item->rect.Width(), item->rect.Height());
                p.drawImage(r, LoadImage(skins + Str(item->text) + "_normal.png"));
            }
            const QRect fr(function.rect.left, function.rect.top, function.rect.Width(), function.rect.Height());
            Caption(p, fr.adjusted(10, 0, -28, 0), Function(defaults[b - 1]), 16, 400, grey, Qt::AlignLeft);
            const QRect br(badge.rect.left, badge.rect.top, badge.rect.Width(), badge.rect.Height());
            Caption(p, br, Str(badge.label), 16, 400, white, Qt::AlignHCenter);
        }
        Caption(p, LayoutRect(src_, "MOUSE_TEXT.1"), Str(Item("MOUSE_TEXT", "1").text), 21, 400, white, Qt::AlignHCenter);
        p.end();
        Save(shot.convertToFormat(QImage::Format_RGB32), skins + "MainScreen.png");
    }

private:
    static QImage LoadImage(const QString& path) {
        QImage image(path);
        if (image.isNull()) Fail("cannot read " + path);
        return image;
    }
    skin::LayoutItem Item(const std::string& section, const std::string& key) const {
        return skin::ParseLayoutItem(src_.layout.GetString(section, key, ""));
    }
    QString Function(int number) const {
        return Str(src_.layout.GetString("FUNC_STRING", QString::number(number, 16).toUpper().toStdString(), ""));
    }
    void Image(QPainter& p, const std::string& section, const std::string& key, const QString& folder) {
        const skin::LayoutItem item = Item(section, key);
        p.drawImage(QRect(item.rect.left, item.rect.top, item.rect.Width(), item.rect.Height()),
                    LoadImage(folder + Str(item.text)));
    }
    // Text of a layout height (the cell height of the skin font) in a rectangle.
    void Caption(QPainter& p, const QRect& r, const QString& text, int height, int weight, const QColor& colour,
                 Qt::Alignment align, int inset = 0) {
        QFont font(face_);
        font.setPixelSize(height * 4 / 5);
        font.setWeight(static_cast<QFont::Weight>(weight));
        p.setFont(font);
        p.setPen(colour);
        const QRect box = r.adjusted(inset, 0, 0, 0);
        p.drawText(box, static_cast<int>(align | Qt::AlignVCenter),
                   QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
    }

    const Sources& src_;
    QString out_;
    QString face_;
    QImage main_, down_;
};

}  // namespace

int main(int argc, char** argv) {
    // The user guide's picture draws text; nothing needs a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: skin-builder SOURCE_DIR LAYOUT_FILE PROGRAM_DIR\n");
        return 2;
    }
    Sources src;
    src.dir = QString::fromLocal8Bit(argv[1]);
    src.theme = platform::ini::File::Load((src.dir + "/theme.ini").toStdString());
    src.layout = platform::ini::File::Load(argv[2]);
    if (!src.theme.Exists() || !src.layout.Exists()) {
        std::fprintf(stderr, "skin-builder: cannot read %s/theme.ini or %s\n", argv[1], argv[2]);
        return 1;
    }
    for (const std::string& key : src.theme.Keys("Colours")) {
        const QString value = Str(src.theme.GetString("Colours", key, ""));
        const QColor colour = QColor::fromString(value);
        if (colour.isValid()) src.colours.insert(Str(key), colour);
    }
    const QString out = QString::fromLocal8Bit(argv[3]);
    for (const int ratio : {1, 2}) {
        g_ratio = ratio;
        BuildScreens(src, out);
        BuildOwnPictures(src, out);
        BuildMenus(src, out);
        BuildFixedPictures(src, out);
    }
    // From the plain pictures just written.
    HelpPicture(src, out).Build();
    return g_errors == 0 ? 0 : 1;
}
