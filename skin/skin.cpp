#include "skin/skin.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QGuiApplication>
#include <QImageReader>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>
#include <QTranslator>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/log/log.h"
#include "platform/memory/memory.h"
#include "platform/paths/paths.h"
#include "skin/language.h"
#include "skin/program_icons.h"

namespace skin {

// ---- Paths -------------------------------------------------------------------

QString ProgramPath(std::string_view relative) {
    return QString::fromStdString(platform::ResolveProgramPath(relative));
}

QIcon ProgramIcon(std::string_view program) {
    QIcon icon;
    for (const int size : kProgramIconSizes) {
        const std::string path =
            platform::ResolveProgramPath("icons/" + std::string(program) + "-" + std::to_string(size) + ".png");
        if (platform::IsFile(path)) icon.addFile(QString::fromStdString(path), QSize(size, size));
    }
    return icon;
}

void SelectLanguage(int languageId) {
    SelectLayoutLanguage(languageId);
    // One translator for Qt's texts, replaced at each change; English needs
    // none. Without the translation files Qt simply stays in English.
    static QTranslator* translator = nullptr;
    const char* name = languageId == 1 ? nullptr : languageId == 2 ? "qtbase_zh_TW" : "qtbase_zh_CN";
    if (translator && translator->objectName() == QLatin1String(name ? name : "")) return;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (!name || !QCoreApplication::instance()) return;
    auto* next = new QTranslator(QCoreApplication::instance());
    next->setObjectName(QLatin1String(name));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!next->load(QLatin1String(name), folder)) {
        platform::log::Warning(std::string("no Qt translation ") + name + " in " + folder.toStdString() +
                               "; file dialogs stay in English");
    }
    QCoreApplication::installTranslator(next);
    translator = next;
}

QString SkinPicturePath(std::string_view name) {
    std::string relative = "skins/";
    relative.append(name);
    return ProgramPath(relative);
}

// ---- Pictures ------------------------------------------------------------------

// ---- Screen resolution ------------------------------------------------------------

int PictureRatio() {
    // Pictures decode on worker threads too, where the screens must not be
    // asked; they take what the GUI thread saw last.
    static std::atomic<int> seen{1};
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return 1;
    if (QThread::currentThread() != app->thread()) return seen.load();
    const int ratio = app->devicePixelRatio() > 1.0 ? 2 : 1;
    seen.store(ratio);
    return ratio;
}

QString DoubleSizePath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1) return path + QLatin1String("@2x");
    return path.left(dot) + QLatin1String("@2x") + path.mid(dot);
}

QSize PictureSize(const QImage& picture) {
    if (picture.isNull()) return QSize(0, 0);
    return picture.deviceIndependentSize().toSize();
}

QRect PixelRect(const QImage& picture, const QRect& logical) {
    const qreal ratio = picture.devicePixelRatio();
    if (ratio == 1.0) return logical;
    return QRect(qRound(logical.left() * ratio), qRound(logical.top() * ratio), qRound(logical.width() * ratio),
                 qRound(logical.height() * ratio));
}

void DrawPicturePart(QPainter& painter, const QRectF& target, const QImage& picture, const QRect& source) {
    painter.drawImage(target, picture, QRectF(PixelRect(picture, source)));
}

QImage WidgetCanvas(const QWidget* widget, const QSize& size, const QColor& fill) {
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    const QSize logical = size.expandedTo(QSize(1, 1));
    QImage canvas(ratio == 1.0 ? logical : (QSizeF(logical) * ratio).toSize().expandedTo(QSize(1, 1)),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(fill);
    return canvas;
}

// ---- Pictures ------------------------------------------------------------------

namespace {
// Pictures from this size on are as large as a window.
constexpr std::size_t kLargePictureBytes = 1024 * 1024;

struct LargeBlock {
    void* data;
    std::size_t bytes;
};

// An image of `size` and `format` on a block of its own (MapLargeBlock), for
// a decoder to write into; null for a small picture, a format other than
// 32 bits a pixel, or when no block can be had.
QImage LargeImage(const QSize& size, QImage::Format format) {
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return QImage();
    if (size.width() <= 0 || size.height() <= 0) return QImage();
    const std::size_t bytesPerLine = static_cast<std::size_t>(size.width()) * 4;
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(size.height());
    if (bytes < kLargePictureBytes) return QImage();
    void* data = platform::MapLargeBlock(bytes);
    if (data == nullptr) return QImage();
    return QImage(
        static_cast<uchar*>(data), size.width(), size.height(), static_cast<qsizetype>(bytesPerLine), format,
        [](void* info) {
            const auto* block = static_cast<LargeBlock*>(info);
            platform::UnmapLargeBlock(block->data, block->bytes);
            delete block;
        },
        new LargeBlock{data, bytes});
}

// The file decoded as it is stored (a one-bit mask stays one bit a pixel). A
// picture as large as a window is decoded straight into a block of its own.
QImage ReadPictureFile(const QString& path) {
    if (path.isEmpty()) return QImage();
    QImageReader reader(path);
    // The reader fills an image that already has the size and format it
    // decodes to, instead of allocating one.
    QImage loaded = LargeImage(reader.size(), reader.imageFormat());
    if (!reader.read(&loaded)) return QImage();
    return loaded;
}

// `picture` in `format` (ARGB32 or its premultiplied form). A picture without
// alpha has alpha 255 everywhere, the same bits in either format: it is only
// relabelled, which keeps it on its own block where converting would copy it.
QImage WithAlphaFormat(QImage picture, QImage::Format format) {
    if (picture.format() == QImage::Format_RGB32) {
        picture.reinterpretAsFormat(format);
        return picture;
    }
    return std::move(picture).convertToFormat(format);
}

// The picture the screen wants of `path`: its double-size file, marked with
// ratio 2, on a screen of ratio above 1 when that file exists and has
// exactly twice the plain file's size (a custom skin's odd file would put
// every rectangle out); else the plain file.
QImage ReadScreenPicture(const QString& path) {
    if (!path.isEmpty() && PictureRatio() > 1) {
        const QString twice = DoubleSizePath(path);
        if (QFileInfo::exists(twice)) {
            QImageReader reader(twice);
            const QSize plain = QImageReader(path).size();
            if (plain.isValid() && reader.size() == plain * 2) {
                QImage loaded = reader.read();
                if (!loaded.isNull()) {
                    loaded.setDevicePixelRatio(2.0);
                    return loaded;
                }
            }
        }
    }
    return ReadPictureFile(path);
}
}  // namespace

bool LoadPicture(const QString& path, QImage& bitmap, QSize* size) {
    QImage loaded = ReadScreenPicture(path);
    // Converting the decoded image itself saves a second full-size buffer.
    if (!loaded.isNull()) loaded = WithAlphaFormat(std::move(loaded), QImage::Format_ARGB32_Premultiplied);
    bitmap = std::move(loaded);
    if (size) *size = PictureSize(bitmap);
    return !bitmap.isNull();
}

bool LoadAlphaImage(const QString& path, QImage& bitmap) {
    QImage loaded = ReadScreenPicture(path);
    if (loaded.isNull()) {
        bitmap = QImage();
        return false;
    }
    // Qt's own premultiplication rounds; the skin pictures are blended with
    // the truncating rule c * a / 255, so apply it by hand.
    loaded = WithAlphaFormat(std::move(loaded), QImage::Format_ARGB32);
    if (loaded.isNull()) {
        bitmap = QImage();
        return false;
    }
    for (int y = 0; y < loaded.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(loaded.scanLine(y));
        for (int x = 0; x < loaded.width(); ++x) {
            const QRgb p = row[x];
            const unsigned a = qAlpha(p);
            row[x] = qRgba(static_cast<int>(qRed(p) * a / 255), static_cast<int>(qGreen(p) * a / 255),
                           static_cast<int>(qBlue(p) * a / 255), static_cast<int>(a));
        }
    }
    loaded.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    bitmap = std::move(loaded);
    return true;
}

std::optional<QRegion> RegionFromMask(const QImage& mask, int batch) {
    if (mask.isNull()) return std::nullopt;
    batch = std::max(batch, 1);
    // The mask is read as 32-bit pixels a strip of rows at a time, so a
    // one-bit mask of a whole window never becomes a full-size copy.
    constexpr int kStripRows = 64;
    const bool direct = mask.format() == QImage::Format_ARGB32_Premultiplied;
    // A one-bit mask (how mask files are stored) is read bit by bit through
    // its two colours, as they would convert: converting strips of a whole
    // window's mask costs more than everything else here.
    const bool oneBit = (mask.format() == QImage::Format_Mono || mask.format() == QImage::Format_MonoLSB) &&
                        mask.colorCount() == 2;
    const bool lsbFirst = mask.format() == QImage::Format_MonoLSB;
    QRgb bitColour[2] = {0, 0};
    if (oneBit)
        for (int i = 0; i < 2; ++i) bitColour[i] = qPremultiply(mask.color(i));
    std::vector<QRgb> bitLine(oneBit ? static_cast<std::size_t>(mask.width()) : 0);
    QImage strip;
    int stripTop = -1;

    // Rows are walked top to bottom and runs left to right, so each batch is
    // already in the banded order that QRegion::setRects expects. A row whose
    // runs repeat the row above extends that band instead of adding one, which
    // keeps the region in Qt's canonical form (equal shapes compare equal)
    // and small (a rectangular window is one rectangle).
    QRegion result;
    std::vector<QRect> rects;
    rects.reserve(static_cast<std::size_t>(std::min(batch, 4096)));
    std::vector<std::pair<int, int>> row;  // runs of the current row: [start, end)
    std::size_t bandStart = 0;             // first rectangle of the last band in `rects`
    bool haveBand = false;

    auto flush = [&] {
        if (rects.empty()) return;
        QRegion piece;
        piece.setRects(rects.data(), static_cast<int>(rects.size()));
        result = result.united(piece);
        rects.clear();
        haveBand = false;
    };
    auto sameAsBand = [&] {
        if (!haveBand || rects.size() - bandStart != row.size()) return false;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const QRect& r = rects[bandStart + i];
            if (r.left() != row[i].first || r.right() + 1 != row[i].second) return false;
        }
        return true;
    };

    const int width = mask.width();
    for (int y = 0; y < mask.height(); ++y) {
        const QRgb* line = nullptr;
        if (direct) {
            line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        } else if (oneBit) {
            const uchar* bits = mask.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                const int shift = lsbFirst ? (x & 7) : 7 - (x & 7);
                bitLine[static_cast<std::size_t>(x)] = bitColour[(bits[x >> 3] >> shift) & 1];
            }
            line = bitLine.data();
        } else {
            if (stripTop < 0 || y >= stripTop + kStripRows) {
                stripTop = y;
                strip = mask.copy(0, y, width, std::min(kStripRows, mask.height() - y))
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                if (strip.isNull()) return std::nullopt;
            }
            line = reinterpret_cast<const QRgb*>(strip.constScanLine(y - stripTop));
        }
        row.clear();
        int x = 0;
        while (x < width) {
            // White (after compositing over black) is outside the shape.
            while (x < width && (line[x] & 0x00FFFFFFu) == 0x00FFFFFFu) ++x;
            if (x >= width) break;
            const int start = x;
            while (x < width && (line[x] & 0x00FFFFFFu) != 0x00FFFFFFu) ++x;
            row.emplace_back(start, x);
        }
        if (row.empty()) {
            haveBand = false;
            continue;
        }
        // A band continues only into the row right below it (empty rows
        // end it above).
        if (sameAsBand()) {
            for (std::size_t i = bandStart; i < rects.size(); ++i) rects[i].setBottom(y);
            continue;
        }
        if (rects.size() + row.size() > static_cast<std::size_t>(batch)) flush();
        bandStart = rects.size();
        for (const auto& [from, to] : row) rects.emplace_back(from, y, to - from, 1);
        haveBand = true;
    }
    flush();
    return result;
}

bool CutImage(QImage& target, const QImage& source, int left, int top, int right, int bottom) {
    if (source.isNull()) return false;
    const long long width = static_cast<long long>(right) - left;
    const long long height = static_cast<long long>(bottom) - top;
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        target = QImage();
        return true;
    }
    const QRect area = PixelRect(source, QRect(left, top, static_cast<int>(width), static_cast<int>(height)));
    // The whole picture is shared rather than copied (a button's own
    // pictures are cut at their full size).
    if (area == source.rect()) {
        target = source;
        return true;
    }
    // QImage::copy fills whatever lies outside the source with 0, and keeps
    // the source's device pixel ratio.
    target = source.copy(area);
    return true;
}

QImage StateImages::operator[](ButtonState s) const {
    const State& state = At(s);
    return state.source.isNull() ? state.own : state.source.Copy(state.area);
}

bool StateImages::IsNull(ButtonState s) const {
    const State& state = At(s);
    return state.source.isNull() ? state.own.isNull() : state.area.isEmpty();
}

QSize StateImages::Size(ButtonState s) const {
    if (IsNull(s)) return QSize();
    const State& state = At(s);
    return state.source.isNull() ? PictureSize(state.own) : state.area.size();
}

void StateImages::Set(ButtonState s, const QImage& picture) { At(s) = {picture, {}, {}}; }

void StateImages::SetPart(ButtonState s, const TiledPicture& source, const QRect& area) {
    At(s) = {QImage(), source, area};
}

bool StateImages::Shared(ButtonState a, ButtonState b) const {
    const State& x = At(a);
    const State& y = At(b);
    if (!x.source.isNull() || !y.source.isNull()) return x.area == y.area && x.source.SameIn(y.source, x.area);
    return !x.own.isNull() && x.own.cacheKey() == y.own.cacheKey();
}

void StateImages::Draw(QPainter& painter, ButtonState s, const QPoint& at) const {
    if (IsNull(s)) return;
    const State& state = At(s);
    if (state.source.isNull())
        painter.drawImage(at, state.own);
    else
        state.source.Draw(painter, at, state.area);
}

void SetStateImages(QWidget* button, StateImages& images, const QImage& normal, const QImage& hover,
                    const QImage& pressed, const QImage& disabled, int left, int top, int right,
                    int bottom) {
    const QImage* sources[4] = {&normal, &hover, &pressed, &disabled};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto state = static_cast<ButtonState>(i);
        // States with one source (a button without its own hover picture,
        // a picture serving every state) share one cut piece.
        std::size_t same = 0;
        while (same < i && !(sources[same]->cacheKey() == sources[i]->cacheKey() && !sources[i]->isNull())) ++same;
        QImage piece;
        if (same < i)
            images.Share(state, static_cast<ButtonState>(same));
        else if (CutImage(piece, *sources[i], left, top, right, bottom))
            images.Set(state, piece);
    }
    if (button) {
        button->setFocusPolicy(Qt::NoFocus);
        button->update();
    }
}

void SetStateImages(QWidget* button, StateImages& images, const QImage& normal, const QImage& hover,
                    const QImage& pressed, const QImage& disabled, const QRect& rect) {
    SetStateImages(button, images, normal, hover, pressed, disabled, rect.left(), rect.top(),
                   rect.left() + rect.width(), rect.top() + rect.height());
}

void SetStatePictures(QWidget* button, StateImages& images, const QImage& normal, const QImage& hover,
                      const QImage& pressed, const QImage& disabled) {
    images.Set(ButtonState::Normal, normal);
    images.Set(ButtonState::Hover, hover);
    images.Set(ButtonState::Pressed, pressed);
    images.Set(ButtonState::Disabled, disabled);
    if (button) button->update();
}

namespace {
std::mutex g_reporterMutex;
ErrorReporter g_reporter;
}  // namespace

void SetErrorReporter(ErrorReporter reporter) {
    std::lock_guard lock(g_reporterMutex);
    g_reporter = std::move(reporter);
}

void ReportSkinError(const QString& text) {
    ErrorReporter reporter;
    {
        std::lock_guard lock(g_reporterMutex);
        reporter = g_reporter;
    }
    if (reporter) {
        reporter(text);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
        box.exec();
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
}

bool SetControlMask(const QString& path, QWidget* control) {
    const std::optional<QRegion> region = RegionFromMask(ReadPictureFile(path));
    // An empty region would clear a widget's mask rather than hide the
    // widget, so it cannot shape anything: it counts as a failure.
    if (!control || !region || region->isEmpty()) {
        ReportSkinError(QStringLiteral("error"));
        return false;
    }
    control->setMask(*region);
    control->update();
    return true;
}

namespace {
// Button pictures by file. Many buttons of a window draw the same files
// (every function button the same frame), and a window places its buttons
// again on every language change: each file is decoded once and shared
// while some button still shows it. A file that changes on disk is read
// again.
class ButtonPictureFiles {
public:
    QImage Load(const QString& path) {
        Key key{path, PictureRatio(), platform::StampOf(path.toStdString())};
        std::lock_guard lock(mutex_);
        // Pictures that only this list holds any more are let go.
        std::erase_if(kept_, [](const auto& entry) { return entry.second.isDetached(); });
        const auto known = kept_.find(key);
        if (known != kept_.end()) return known->second;
        QImage picture;
        if (LoadAlphaImage(path, picture)) kept_.emplace(std::move(key), picture);
        return picture;
    }

private:
    struct Key {
        QString path;
        int ratio;
        platform::FileStamp stamp;
        bool operator<(const Key& o) const {
            if (path != o.path) return path < o.path;
            if (ratio != o.ratio) return ratio < o.ratio;
            return stamp < o.stamp;
        }
    };
    std::mutex mutex_;
    std::map<Key, QImage> kept_;
};

QImage LoadButtonPictureFile(const QString& path) {
    static ButtonPictureFiles files;
    return files.Load(path);
}
}  // namespace

ButtonPictures LoadButtonPictures(std::string_view baseName, bool normalOnly) {
    ButtonPictures out;
    const std::string base(baseName);
    auto path = [&](const char* suffix) { return SkinPicturePath(base + suffix); };

    const QImage normal = LoadButtonPictureFile(path("_normal.png"));
    out.states.Set(ButtonState::Normal, normal);
    const struct {
        ButtonState state;
        const char* suffix;
    } others[] = {{ButtonState::Hover, "_over.png"},
                  {ButtonState::Pressed, "_down.png"},
                  {ButtonState::Disabled, "_disable.png"}};
    for (const auto& o : others) {
        const QString p = path(o.suffix);
        out.states.Set(o.state, !normalOnly && QFileInfo::exists(p) ? LoadButtonPictureFile(p) : normal);
    }
    const QString mask = path("_mask.bmp");
    if (QFileInfo::exists(mask)) out.maskPath = mask;
    return out;
}

// ---- Fonts and layout texts -------------------------------------------------------

namespace {

// The program's own cut of a face, when the program folder has one:
// "fonts/<face's letters and digits>-Regular.otf" and "-Bold.otf", holding
// every character of the layout files' texts under a family name of its own.
// A CJK face is a file of 20 MB whose glyphs for a few hundred interface
// characters lie all over it, and each page read stays mapped; the cut draws
// the same glyphs from a quarter of a megabyte. Characters it lacks (names
// the user types) fall back to the face itself. Empty when there is no cut.
QString InterfaceFamily(const std::string& face) {
    static std::mutex mutex;
    static std::map<std::string, QString> families;
    const std::lock_guard lock(mutex);
    const auto [it, added] = families.try_emplace(face);
    if (!added) return it->second;
    // Only letters and digits reach the file name: the face comes from a
    // layout file and must not lead out of the folder.
    std::string base;
    for (const char c : face)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) base += c;
    if (base.empty()) return {};
    for (const char* style : {"-Regular.otf", "-Bold.otf"}) {
        const std::string path = platform::ResolveProgramPath("fonts/" + base + style);
        if (!platform::IsFile(path)) continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
        const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty()) {
            platform::log::Warning("cannot load the interface font " + path);
            continue;
        }
        if (it->second.isEmpty()) it->second = names.front();
    }
    return it->second;
}

}  // namespace

QFont SkinFont(int pixelHeight, int weight) {
    const std::string face = LayoutFontFace();
    QFont font(QString::fromStdString(face));
    if (const QString own = InterfaceFamily(face); !own.isEmpty()) font.setFamilies({own, font.family()});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(pixelHeight, 1));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    return font;
}

namespace {

// Removes '&' mnemonic markers ("&&" stays one '&').
QString StripPrefixes(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out.append(QLatin1Char('&'));
                ++i;
            }
            continue;
        }
        out.append(text[i]);
    }
    return out;
}

// Breaks one paragraph into lines of at most `width` pixels at the places
// Unicode allows (blanks, between CJK characters), breaking a word that is
// longer than a line anywhere.
QStringList WrapParagraph(const QString& paragraph, const QFont& font, int width) {
    if (paragraph.isEmpty()) return {QString()};
    QStringList lines;
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1));
        QString text = paragraph.mid(line.textStart(), line.textLength());
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
        lines.append(text);
    }
    layout.endLayout();
    return lines;
}

}  // namespace

void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, unsigned format) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const QFont font = painter.font();
    const QFontMetrics metrics(font);
    QString body = (format & kTextNoPrefix) ? text : StripPrefixes(text);

    QStringList lines;
    if (format & kTextSingleLine) {
        body.remove(QLatin1Char('\r'));
        body.remove(QLatin1Char('\n'));
        lines.append(body);
    } else {
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList paragraphs = body.split(QLatin1Char('\n'));
        for (const QString& p : paragraphs) {
            if (format & kTextWordBreak)
                lines.append(WrapParagraph(p, font, rect.width()));
            else
                lines.append(p);
        }
    }

    const int lineHeight = std::max(metrics.height(), 1);
    int y = rect.top();
    if (format & kTextSingleLine) {
        if (format & kTextVCenter)
            y = rect.top() + (rect.height() - lineHeight) / 2;
        else if (format & kTextBottom)
            y = rect.top() + rect.height() - lineHeight;
    }

    if (format & kTextEndEllipsis) {
        const int visible = std::max(rect.height() / lineHeight, 1);
        if (!(format & kTextSingleLine) && lines.size() > visible) {
            // The last visible line takes the rest of the text and its ellipsis.
            QString rest = lines.mid(visible - 1).join(QLatin1Char(' '));
            lines = lines.mid(0, visible - 1);
            lines.append(metrics.elidedText(rest + QStringLiteral(" \u2026"), Qt::ElideRight, rect.width()));
        }
        for (QString& line : lines)
            if (metrics.horizontalAdvance(line) > rect.width())
                line = metrics.elidedText(line, Qt::ElideRight, rect.width());
    }

    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    for (const QString& line : lines) {
        if (y >= rect.bottom() + 1) break;
        const int advance = metrics.horizontalAdvance(line);
        int x = rect.left();
        if (format & kTextCenter)
            x = rect.left() + (rect.width() - advance) / 2;
        else if (format & kTextRight)
            x = rect.left() + rect.width() - advance;
        painter.drawText(QPoint(x, y + metrics.ascent()), line);
        y += lineHeight;
    }
    painter.restore();
}

void DrawLayoutText(std::string_view section, std::string_view key, QPainter& painter, unsigned format,
                    const QString& text) {
    const LayoutBox box = ReadLayoutBox(section, key);
    const std::string raw = text.isEmpty() ? box.text : text.toStdString();
    const QString shown = QString::fromStdString(ExpandLineBreaks(raw));
    // The rectangle is centred on one line of the font, whatever the number
    // of lines the text breaks into.
    const int height = QFontMetrics(painter.font()).height();
    const int top = box.rect.top + (box.rect.bottom - box.rect.top - height) / 2;
    const QRect area(QPoint(box.rect.left, top), QPoint(box.rect.right - 1, box.rect.bottom - 1));
    DrawFormattedText(painter, area, shown, format);
}

void DrawLayoutImage(std::string_view section, std::string_view key, std::string_view folder,
                     QPainter& painter) {
    const LayoutBox box = ReadLayoutBox(section, key);
    std::string relative(folder);
    relative += box.text;
    QImage picture;
    if (!LoadAlphaImage(ProgramPath(relative), picture)) return;
    const QRect target = ToQRect(box.rect);
    if (target.width() <= 0 || target.height() <= 0) return;
    painter.drawImage(target, picture);
}

// ---- The window skinning procedure --------------------------------------------------

std::array<std::string, 4> ScreenPictureNames(std::string_view screenSection) {
    return {LayoutValue(screenSection, "Main"), LayoutValue(screenSection, "Over"),
            LayoutValue(screenSection, "Down"), LayoutValue(screenSection, "Disabled")};
}

ScreenPictures LoadScreenPictures(std::string_view screenSection) {
    const std::array<std::string, 4> names = ScreenPictureNames(screenSection);
    ScreenPictures out;
    auto load = [&](ScreenState state, QImage& into) {
        const std::string& name = names[state];
        if (!name.empty()) LoadPicture(SkinPicturePath(name), into);
    };
    load(kScreenMain, out.main);
    load(kScreenOver, out.over);
    load(kScreenDown, out.down);
    load(kScreenDisabled, out.disabled);
    return out;
}

std::optional<QRegion> ScreenMaskRegion(std::string_view screenSection) {
    const std::string name = LayoutValue(screenSection, "Mask");
    if (name.empty()) return std::nullopt;
    const QImage mask = ReadPictureFile(SkinPicturePath(name));
    if (mask.isNull()) return std::nullopt;
    return RegionFromMask(mask);
}

TiledPicture PictureCache::Pools::Add(const QImage& picture) {
    if (picture.isNull()) return {};
    std::shared_ptr<TilePool> pool;
    {
        std::lock_guard lock(mutex_);
        std::shared_ptr<TilePool>& slot = pools_[{picture.width(), picture.height()}];
        if (!slot) slot = std::make_shared<TilePool>(picture.size());
        pool = slot;
    }
    return pool->Add(picture);
}

std::size_t PictureCache::Pools::PixelBytes() const {
    std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    for (const auto& [size, pool] : pools_) bytes += pool->PixelBytes();
    return bytes;
}

TiledPicture PictureCache::Decode(const QString& path) {
    QImage picture;
    LoadPicture(path, picture);
    // The decoded picture goes as soon as its tiles are kept.
    return pools_.Add(picture);
}

std::size_t PictureCache::PixelBytes() const { return pools_.PixelBytes(); }

PictureCache::~PictureCache() {
    for (std::future<void>& w : workers_) w.wait();
}

void PictureCache::Prefetch(const std::vector<std::string>& names, Keep keep) {
    // The workers load at the ratio this thread sees now.
    PictureRatio();
    struct Job {
        QString path;                            // to decode, or empty:
        std::shared_future<TiledPicture> whole;  // a whole picture to tile
        bool tile = true;
        std::promise<TiledPicture> promise;
    };
    std::vector<Job> jobs;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        const auto known = pictures_.find(name);
        if (known != pictures_.end()) {
            if (keep == Keep::Whole || !whole_.erase(name)) continue;
            Job job{QString(), known->second, true, {}};
            known->second = job.promise.get_future().share();
            jobs.push_back(std::move(job));
            continue;
        }
        Job job{SkinPicturePath(name), {}, keep == Keep::Tiles, {}};
        pictures_.emplace(name, job.promise.get_future().share());
        if (keep == Keep::Whole) whole_.insert(name);
        jobs.push_back(std::move(job));
        ++decodes_;
    }
    if (jobs.empty()) return;
    std::erase_if(workers_, [](const std::future<void>& w) {
        return w.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    const std::size_t count = std::min<std::size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::vector<Job>> shares(count);
    for (std::size_t i = 0; i < jobs.size(); ++i) shares[i % count].push_back(std::move(jobs[i]));
    for (std::vector<Job>& share : shares) {
        workers_.push_back(std::async(std::launch::async, [this, share = std::move(share)]() mutable {
            for (Job& job : share) {
                try {
                    if (job.path.isEmpty()) {
                        job.promise.set_value(pools_.Add(job.whole.get().ToImage()));
                    } else if (job.tile) {
                        job.promise.set_value(Decode(job.path));
                    } else {
                        QImage picture;
                        LoadPicture(job.path, picture);
                        job.promise.set_value(TiledPicture::Whole(picture));
                    }
                } catch (...) {
                    // Out of memory: the picture counts as missing.
                    job.promise.set_value(TiledPicture());
                }
                // The whole picture goes once its tiles are kept, not when
                // the finished worker is cleared away.
                job.whole = {};
            }
        }));
    }
}

TiledPicture PictureCache::Get(const std::string& name) {
    if (name.empty()) return TiledPicture();
    auto it = pictures_.find(name);
    if (it == pictures_.end()) {
        std::promise<TiledPicture> decoded;
        decoded.set_value(Decode(SkinPicturePath(name)));
        ++decodes_;
        it = pictures_.emplace(name, decoded.get_future().share()).first;
    }
    return it->second.get();
}

bool PictureCache::Ready(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        if (name.empty()) continue;
        const auto it = pictures_.find(name);
        if (it == pictures_.end() || it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
    }
    return true;
}

void SetStateImages(QWidget* button, StateImages& images, const ScreenTiles& from, const QRect& rect) {
    const struct {
        ButtonState state;
        const TiledPicture& source;
    } states[] = {{ButtonState::Normal, from.main},
                  {ButtonState::Hover, from.over},
                  {ButtonState::Pressed, from.down},
                  {ButtonState::Disabled, from.disabled}};
    for (std::size_t i = 0; i < std::size(states); ++i) {
        if (states[i].source.isNull()) continue;
        // A state whose picture equals an earlier state's inside the
        // button shows that state's part: most buttons look alike in
        // several states, and some pages give one picture for all four.
        std::size_t same = 0;
        while (same < i && (states[same].source.isNull() || !states[same].source.SameIn(states[i].source, rect)))
            ++same;
        if (same < i)
            images.Share(states[i].state, states[same].state);
        else
            images.SetPart(states[i].state, states[i].source, rect);
    }
    if (button) {
        button->setFocusPolicy(Qt::NoFocus);
        button->update();
    }
}

void WindowSkin::Begin(QWidget* window, std::string_view screenSection, std::string_view maskSection) {
    Begin(window, [screenSection] { return LoadScreenPictures(screenSection); }, maskSection);
}

void WindowSkin::Begin(QWidget* window, const std::function<ScreenPictures()>& pictures,
                       std::string_view maskSection) {
    Begin(
        window,
        [&]() -> QSize {
            pictures_ = pictures();
            return pictures_.main.isNull() ? QSize() : PictureSize(pictures_.main);
        },
        maskSection);
}

void WindowSkin::Begin(QWidget* window, const std::function<QSize()>& mainSize, std::string_view maskSection) {
    const bool masked = window && !maskSection.empty() && !LayoutValue(maskSection, "Mask").empty();
    const std::optional<QRegion> region = masked ? ScreenMaskRegion(maskSection) : std::nullopt;
    const QSize size = mainSize();
    window_ = window;
    if (!window) return;
    if (!size.isEmpty()) {
        if (FirstRun()) window->setGeometry(QRect(QPoint(0, 0), size));
        // Later runs leave the size alone, and keep it fixed.
        window->setFixedSize(window->size());
    }
    if (masked) {
        if (region && !region->isEmpty()) {
            window->setMask(*region);
            shape_ = *region;
            outside_ = OutsideShape(shape_, window->size());
        } else {
            ReportSkinError(QStringLiteral("error"));
        }
    }
}

void WindowSkin::End() {
    pictures_.over = QImage();
    pictures_.down = QImage();
    pictures_.disabled = QImage();
    if (window_ && !outside_.isEmpty()) ClipChildrenToShape(window_, shape_);
    ++runs_;
}

bool MasksCutWindows() {
    // Wayland compositors take a window's mask as its input region only.
    return !WaylandWindows();
}

bool WaylandWindows() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void PrepareShapedWindow(QWidget* window) {
    if (window && !MasksCutWindows()) window->setAttribute(Qt::WA_TranslucentBackground);
}

QRegion OutsideShape(const QRegion& shape, const QSize& size) {
    return QRegion(QRect(QPoint(0, 0), size)).subtracted(shape);
}

void ClearOutsideShape(QPainter& painter, const QRegion& outside) {
    if (outside.isEmpty()) return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    for (const QRect& r : outside) painter.fillRect(r, Qt::transparent);
    painter.restore();
}

void ClipChildrenToShape(QWidget* window, const QRegion& shape) {
    if (!window || shape.isEmpty()) return;
    for (QObject* object : window->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow()) continue;
        const QRect area = child->geometry();
        if (shape.intersected(area) == QRegion(area)) continue;  // wholly inside
        const QRegion own = child->mask().isEmpty() ? QRegion(child->rect()) : child->mask();
        const QRegion inside = shape.translated(-area.topLeft()).intersected(own);
        // An empty mask would mean no mask at all.
        if (!inside.isEmpty()) child->setMask(inside);
    }
}

void WindowSkin::CutStateImages(QWidget* button, StateImages& images, const LayoutRect& rect) const {
    SetStateImages(button, images, pictures_.main, pictures_.over, pictures_.down, pictures_.disabled,
                   rect.left, rect.top, rect.right, rect.bottom);
}

QString ControlName(std::string_view section, std::string_view key) {
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('.') +
           QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

void NameControl(QWidget* control, std::string_view section, std::string_view key) {
    // Placed controls are found by their entry ("MAIN.14"), by tests and by
    // whoever inspects the window.
    if (control->objectName().isEmpty()) control->setObjectName(ControlName(section, key));
}

LayoutItem PlaceControlImpl(QWidget* parent, QWidget*& control, std::string_view section,
                            std::string_view key, const ControlFactory& create) {
    const LayoutItem item = ReadLayoutItem(section, key);
    const bool created = control == nullptr;
    if (created && create) control = create(parent);
    if (!control) return item;
    if (created) NameControl(control, section, key);
    control->setGeometry(ToQRect(item.rect));
    if (created) control->show();
    return item;
}

LayoutItem PlacePictureButtonImpl(QWidget* parent, QWidget*& control, std::string_view section,
                                  std::string_view key, const ControlFactory& create,
                                  const std::function<StateImages&(QWidget*)>& images) {
    const LayoutItem item = ReadLayoutItem(section, key);
    const int width = item.rect.Width();
    const int height = item.rect.Height();
    if (!control && create) {
        control = create(parent);
        if (!control) return item;
        NameControl(control, section, key);
        control->setGeometry(0, 0, width, height);
        control->show();
    }
    if (!control) return item;
    control->setGeometry(ToQRect(item.rect));
    const ButtonPictures pictures = LoadButtonPictures(item.text, item.flag);
    SetStateImages(control, images(control), pictures.states[ButtonState::Normal],
                   pictures.states[ButtonState::Hover], pictures.states[ButtonState::Pressed],
                   pictures.states[ButtonState::Disabled], 0, 0, width, height);
    if (!pictures.maskPath.isEmpty()) SetControlMask(pictures.maskPath, control);
    return item;
}

}  // namespace skin
