#pragma once
// Pictures, shapes, layout texts and the window skinning procedure shared by
// every skinned window and control of the configuration program.
//
// Pictures are QImages in premultiplied ARGB32. A picture that is missing,
// empty or cannot be decoded loads as a null QImage (0 x 0): windows then keep
// their own size and buttons draw no picture, nothing crashes.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skin/language.h"
#include "skin/layout_entry.h"
#include "skin/tiled_picture.h"

class QFont;
class QPainter;
class QWidget;

class QIcon;

namespace skin {

inline QRect ToQRect(const LayoutRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Where the main window shows its background picture (right of the profile
// panel), in the client coordinates every skinned window of that size
// shares: the editors draw the window's background there too.
inline constexpr QRect kBackgroundArea(313, 0, 856, 700);

// ---- Paths -------------------------------------------------------------------

// A path inside the program folder as the skin files spell it ("skins\x.png",
// "Skins/Menu/a.bmp"), resolved case-insensitively.
QString ProgramPath(std::string_view relative);
// A picture named by a layout file: "skins/" followed by `name`.
QString SkinPicturePath(std::string_view name);
// A program's icon from the program folder's "icons/<program>-<size>.png",
// every size there is (null when there is none).
QIcon ProgramIcon(std::string_view program);

// ---- Language ------------------------------------------------------------------

// Makes the layout file of `languageId` current and gives Qt's own texts
// (file dialogs, standard buttons, edit menus) the same language.
void SelectLanguage(int languageId);

// ---- Screen resolution ------------------------------------------------------------
//
// Every picture of the skin that is a drawing also exists at twice its size,
// as NAME@2x.EXT beside NAME.EXT. On a screen whose device pixel ratio is
// above 1 (125 % to 200 %) the loaders below read the double-size file when
// there is one and mark it with a device pixel ratio of 2, so that Qt paints
// it at its logical size with the screen's own pixels (scaling it down where
// the ratio is below 2). At ratio 1 only the plain files are read. Sizes,
// rectangles, masks and hit tests stay in the layout's logical pixels
// everywhere; code that cuts or draws parts of a picture goes through
// PictureSize, PixelRect and DrawPicturePart.

// 2 when a screen's device pixel ratio is above 1, else 1 (also without a
// GUI application). Worker threads get the value last seen by the GUI
// thread.
int PictureRatio();
// The double-size file of `path`: "a/b@2x.png" for "a/b.png".
QString DoubleSizePath(const QString& path);
// A picture's size in logical pixels (its pixels over its device pixel ratio).
QSize PictureSize(const QImage& picture);
// The pixels of `picture` that the logical rectangle `logical` covers.
QRect PixelRect(const QImage& picture, const QRect& logical);
// Draws the logical part `source` of `picture` into the logical `target`.
void DrawPicturePart(QPainter& painter, const QRectF& target, const QImage& picture, const QRect& source);
// A picture of `size` logical pixels filled with `fill`, for composing what
// `widget` shows: it has the widget's device pixel ratio, so that pictures
// and text drawn into it keep the screen's resolution.
QImage WidgetCanvas(const QWidget* widget, const QSize& size, const QColor& fill);

// ---- Pictures ------------------------------------------------------------------

// Loads a picture (BMP, JPEG, PNG, GIF, icon ...) into `bitmap`, replacing what
// it held; on failure `bitmap` becomes null. `size` (optional) receives the
// picture's logical width and height (0 x 0 on failure). True when a
// picture loaded. Takes the double-size file where the screen wants it (see
// PictureRatio).
bool LoadPicture(const QString& path, QImage& bitmap, QSize* size = nullptr);
// Loads a picture for per-pixel alpha blending: every colour channel is
// multiplied by the pixel's alpha and divided by 255, truncating. The result
// is premultiplied ARGB32; null on failure. Takes the double-size file as
// LoadPicture does.
bool LoadAlphaImage(const QString& path, QImage& bitmap);

// Rectangles of a mask are turned into region pieces this many at a time.
inline constexpr int kRegionBatch = 2000;
// The window shape described by a mask, in the mask's pixels: every run of consecutive pixels that
// are not white (red, green and blue all 255) in a row is a 1-pixel-high
// rectangle of the region. Nothing when the mask is null. An all-white mask
// gives an empty region. `batch` only changes how the work is split, never
// the result.
std::optional<QRegion> RegionFromMask(const QImage& mask, int batch = kRegionBatch);

// ---- Shaped windows ------------------------------------------------------------
//
// A shaped window is cut by its mask where the window system cuts windows
// (X11, compositing managers included: they honour the window's shape).
// Under Wayland the mask only limits input, so there the window keeps an
// alpha channel; everywhere it leaves the pixels outside its shape
// transparent.

// True where a window's mask cuts what it shows.
bool MasksCutWindows();
// True when the program's windows are Wayland surfaces. The compositor
// places them and tells the program nothing of where, so positions are
// relative to the program's own top-level windows and only the compositor
// moves a window; and an X display (XWayland) sees none of their input.
bool WaylandWindows();
// Gives a shaped window an alpha channel where its mask does not cut it.
// Call before the window is first shown.
void PrepareShapedWindow(QWidget* window);

// The part of a window of `size` that lies outside `shape`.
QRegion OutsideShape(const QRegion& shape, const QSize& size);
// Makes the pixels of `outside` transparent.
void ClearOutsideShape(QPainter& painter, const QRegion& outside);
// Gives each child of `window` that reaches outside `shape` (window
// coordinates) a mask of its part inside the shape, within the child's own
// mask, so that no child paints what the window leaves transparent.
void ClipChildrenToShape(QWidget* window, const QRegion& shape);

// Copies the rectangle (left, top)-(right, bottom) of `source` (logical
// pixels; the copy keeps the source's device pixel ratio) into a new
// picture that replaces `target`. Parts of the rectangle outside `source` are
// transparent black. When `source` is null `target` is left alone and the
// result is false.
bool CutImage(QImage& target, const QImage& source, int left, int top, int right, int bottom);

// ---- Image buttons ---------------------------------------------------------------

enum class ButtonState { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

// The four state pictures of an image button. A state shows a picture of
// its own, or a part of one of its window's tiled pictures: that part is
// drawn from the tiles the window keeps anyway, so a button cut from its
// window holds no pixels of its own.
class StateImages {
public:
    // The state's picture; a part of a tiled picture is cut anew at each
    // call (for whoever needs the pixels; painting uses Draw).
    QImage operator[](ButtonState s) const;
    bool IsNull(ButtonState s) const;
    // Logical size of the state's picture (empty when null).
    QSize Size(ButtonState s) const;
    void Set(ButtonState s, const QImage& picture);
    // The logical rectangle `area` of `source`.
    void SetPart(ButtonState s, const TiledPicture& source, const QRect& area);
    // `to` shows what `from` shows.
    void Share(ButtonState to, ButtonState from) { At(to) = At(from); }
    // True when the two states show one picture (not merely equal pixels).
    bool Shared(ButtonState a, ButtonState b) const;
    // Draws the state's picture with its top left corner at `at`, as
    // QPainter::drawImage(at, picture) would.
    void Draw(QPainter& painter, ButtonState s, const QPoint& at = QPoint()) const;

private:
    struct State {
        QImage own;
        TiledPicture source;  // when not null: `own` is null and the part `area` of it shows
        QRect area;
    };
    State& At(ButtonState s) { return states_[static_cast<std::size_t>(s)]; }
    const State& At(ButtonState s) const { return states_[static_cast<std::size_t>(s)]; }
    std::array<State, 4> states_;
};

// Cuts the same rectangle from the four sources into `images` (a source that
// is null leaves its state picture as it was), takes the button out of the
// keyboard focus chain and repaints it.
void SetStateImages(QWidget* button, StateImages& images, const QImage& normal, const QImage& hover,
                    const QImage& pressed, const QImage& disabled, int left, int top, int right,
                    int bottom);
// The same at `rect`.
void SetStateImages(QWidget* button, StateImages& images, const QImage& normal, const QImage& hover,
                    const QImage& pressed, const QImage& disabled, const QRect& rect);
// Takes the four pictures whole and repaints the button.
void SetStatePictures(QWidget* button, StateImages& images, const QImage& normal, const QImage& hover,
                      const QImage& pressed, const QImage& disabled);

// Shapes `control` with the region of the mask picture at `path` and
// repaints it. When no usable region results (missing or undecodable
// picture, all-white mask) the control stays unshaped, "error" is reported
// (see SetErrorReporter) and the result is false.
bool SetControlMask(const QString& path, QWidget* control);

// Where skin failures that the user is told about go ("error" message box).
// Tests install a recorder; nullptr restores the message box.
using ErrorReporter = std::function<void(const QString& text)>;
void SetErrorReporter(ErrorReporter reporter);
void ReportSkinError(const QString& text);

// The pictures-per-button rule: the pictures of base name N in "skins/":
//   normal   N_normal.png
//   hover    N_over.png     (the normal picture when missing)
//   pressed  N_down.png     (the normal picture when missing)
//   disabled N_disable.png  (the normal picture when missing)
//   shape    N_mask.bmp     (no shape when missing)
// With `normalOnly` (the entry's flag) the normal picture serves all four
// states without looking for the others. Pictures load with LoadAlphaImage.
struct ButtonPictures {
    StateImages states;
    QString maskPath;  // empty when the button is not shaped
};
ButtonPictures LoadButtonPictures(std::string_view baseName, bool normalOnly);

// ---- Fonts and layout texts -------------------------------------------------------

// The skin font (face of "GLOBAL"/"FONT") at a pixel height and weight
// (400 normal, 700 bold).
QFont SkinFont(int pixelHeight, int weight = 400);

// Text drawing formats, with the values of the desktop text-drawing flags
// that the windows and controls are described with.
enum TextFormat : unsigned {
    kTextLeft = 0x0000,
    kTextCenter = 0x0001,
    kTextRight = 0x0002,
    kTextVCenter = 0x0004,  // single-line texts only
    kTextBottom = 0x0008,   // single-line texts only
    kTextWordBreak = 0x0010,
    kTextSingleLine = 0x0020,
    kTextNoPrefix = 0x0800,
    kTextEditControl = 0x2000,
    kTextEndEllipsis = 0x8000,
};

// Draws `text` into `rect` with the painter's font and pen: CR LF and LF
// break lines (unless single-line), word breaking wraps at blanks (a word
// longer than the width is broken), the end ellipsis shortens the last
// visible line, and nothing is drawn outside `rect`.
void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, unsigned format);

// Draws `text` (the entry's own text when `text` is empty) into the rectangle
// of entry `key` of `section` of the current layout file: backslash-r-
// backslash-n becomes a line break, and the rectangle's top moves down by
// half of what the rectangle's height exceeds one line of the painter's font.
void DrawLayoutText(std::string_view section, std::string_view key, QPainter& painter,
                    unsigned format, const QString& text = QString());

// Draws the picture `folder` + the entry's text (relative to the program
// folder) stretched to the entry's rectangle.
void DrawLayoutImage(std::string_view section, std::string_view key, std::string_view folder,
                     QPainter& painter);

// ---- The window skinning procedure --------------------------------------------------

// A window's full-size pictures, named by its screen section.
struct ScreenPictures {
    QImage main;
    QImage over;
    QImage down;
    QImage disabled;
};
// Reads "Main", "Over", "Down" and "Disabled" of a screen section of the
// current layout file and loads them from "skins/".
ScreenPictures LoadScreenPictures(std::string_view screenSection);
// The region of the "Mask" picture of a screen section; nothing when no mask
// is named or it cannot be loaded.
std::optional<QRegion> ScreenMaskRegion(std::string_view screenSection);
// The file names a screen section gives its "Main", "Over", "Down" and
// "Disabled" pictures in the current layout file (empty where none).
enum ScreenState { kScreenMain, kScreenOver, kScreenDown, kScreenDisabled };
std::array<std::string, 4> ScreenPictureNames(std::string_view screenSection);

// Decoded pictures of "skins/" by file name, for a window that builds itself
// more than once (every language change) and needs some pictures before
// others. Prefetch starts decodes on worker threads; Get waits for a decode
// in flight, or decodes on the calling thread a picture nobody asked for.
// Pictures are kept, as tiles (TiledPicture) that pictures of one size share:
// the skin's files do not change while the program runs, and a window's
// pictures are alike almost everywhere. An empty name is a null picture.
class PictureCache {
public:
    PictureCache() = default;
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;
    // Waits for the workers still decoding.
    ~PictureCache();

    // How Prefetch keeps what it decodes: as tiles, or whole for a picture
    // wanted at once (a later Prefetch with tiles tiles it on a worker).
    enum class Keep { Tiles, Whole };
    // Starts decoding each of `names` not known yet, spread over one worker
    // per processor.
    void Prefetch(const std::vector<std::string>& names, Keep keep = Keep::Tiles);
    TiledPicture Get(const std::string& name);
    // True when every one of `names` is known and decoded (or failed).
    bool Ready(const std::vector<std::string>& names) const;
    // How many files this cache has decoded (or tried to).
    int Decodes() const { return decodes_; }
    // Bytes of pixels the cache's pictures hold together.
    std::size_t PixelBytes() const;

private:
    // The tile pools, one per picture size, shared by the workers.
    class Pools {
    public:
        TiledPicture Add(const QImage& picture);
        std::size_t PixelBytes() const;

    private:
        mutable std::mutex mutex_;
        std::map<std::pair<int, int>, std::shared_ptr<TilePool>> pools_;
    };
    TiledPicture Decode(const QString& path);

    std::map<std::string, std::shared_future<TiledPicture>> pictures_;
    std::set<std::string> whole_;  // kept whole, not tiled yet
    std::vector<std::future<void>> workers_;
    int decodes_ = 0;
    Pools pools_;
};

// The screen pictures of a window whose pictures a PictureCache keeps.
struct ScreenTiles {
    TiledPicture main;
    TiledPicture over;
    TiledPicture down;
    TiledPicture disabled;
};
// Gives an image button's four states the parts of `from` at `rect`; a
// null source leaves that state's picture as it was. The button leaves the
// keyboard focus chain and repaints, as with SetStateImages.
void SetStateImages(QWidget* button, StateImages& images, const ScreenTiles& from, const QRect& rect);

// One skinned window's side of the procedure. A window keeps one WindowSkin,
// runs Begin on creation and again after every language change, places its
// controls with PlaceControl (which creates on the first run and only moves
// later, so controls and their connections survive), gives image buttons
// their state pictures, then calls End. Painting starts with Background().
class WindowSkin {
public:
    // Reads and loads the screen section's pictures; on the first run sizes
    // the window to the Main picture at (0, 0) (a window without a Main
    // picture keeps its size). The window's size is fixed from then on, so
    // that no window manager or compositor stretches the skin. When
    // `maskSection` is not empty its "Mask" shapes the window; a mask that
    // yields no usable region reports "error" and leaves the window
    // unshaped. A shaped window runs PrepareShapedWindow before it is
    // shown and paints with ClearOutside.
    void Begin(QWidget* window, std::string_view screenSection, std::string_view maskSection = {});
    // The same with the pictures that `pictures` returns. It is called after
    // the mask has been read, so the pictures may be decoding elsewhere
    // meanwhile.
    void Begin(QWidget* window, const std::function<ScreenPictures()>& pictures,
               std::string_view maskSection = {});
    // The same for a window that keeps its pictures itself: `mainSize` loads
    // them and gives the size of the Main picture (empty when there is none).
    void Begin(QWidget* window, const std::function<QSize()>& mainSize, std::string_view maskSection);
    // True from the first Begin until the first End.
    bool FirstRun() const { return runs_ == 0; }
    // Drops the Over, Down and Disabled pictures; Main stays for painting.
    // Children placed since Begin are kept inside the window's shape.
    void End();

    const ScreenPictures& Pictures() const { return pictures_; }
    // What the window leaves transparent: outside its shape (empty when
    // it is not shaped).
    const QRegion& Outside() const { return outside_; }
    void ClearOutside(QPainter& painter) const { ClearOutsideShape(painter, outside_); }
    const QImage& Background() const { return pictures_.main; }

    // Cuts an image button's state pictures from this window's pictures at
    // `rect`.
    void CutStateImages(QWidget* button, StateImages& images, const LayoutRect& rect) const;

private:
    ScreenPictures pictures_;
    QWidget* window_ = nullptr;
    QRegion shape_;
    QRegion outside_;
    int runs_ = 0;
};

// Makes the factory-made control of entry `key` of `section` sit at its
// rectangle: on the first run (`control` null) `create(parent)` makes it
// (with an empty caption) and it is shown; later runs only move it. Returns
// the parsed entry so the caller can set captions, pictures and colours.
using ControlFactory = std::function<QWidget*(QWidget* parent)>;
// The object name a placed control gets: "<section>.<key>" ("MAIN.14").
QString ControlName(std::string_view section, std::string_view key);
void NameControl(QWidget* control, std::string_view section, std::string_view key);
LayoutItem PlaceControlImpl(QWidget* parent, QWidget*& control, std::string_view section,
                            std::string_view key, const ControlFactory& create);

template <class T, class Create>
LayoutItem PlaceControl(QWidget* parent, T*& control, std::string_view section, std::string_view key,
                        Create&& create) {
    QWidget* widget = control;
    LayoutItem item = PlaceControlImpl(parent, widget, section, key,
                                       [&](QWidget* p) -> QWidget* { return create(p); });
    control = static_cast<T*>(widget);
    return item;
}

// A button with its own picture set (the pictures-per-button rule): the
// entry's text is the base name and its flag the normal-only switch. On the
// first run the control is made at (0, 0, width, height) and shown; every
// run moves it to the entry's rectangle, cuts its four states at
// (0, 0, width, height) into `images(*control)` and applies its mask when
// one exists.
template <class T, class Create, class Images>
LayoutItem PlacePictureButton(QWidget* parent, T*& control, std::string_view section,
                              std::string_view key, Create&& create, Images&& images);

// Non-template cores of PlaceControl and PlacePictureButton.
LayoutItem PlacePictureButtonImpl(QWidget* parent, QWidget*& control, std::string_view section,
                                  std::string_view key, const ControlFactory& create,
                                  const std::function<StateImages&(QWidget*)>& images);

template <class T, class Create, class Images>
LayoutItem PlacePictureButton(QWidget* parent, T*& control, std::string_view section,
                              std::string_view key, Create&& create, Images&& images) {
    QWidget* widget = control;
    LayoutItem item = PlacePictureButtonImpl(
        parent, widget, section, key, [&](QWidget* p) -> QWidget* { return create(p); },
        [&](QWidget* w) -> StateImages& { return images(static_cast<T*>(w)); });
    control = static_cast<T*>(widget);
    return item;
}

}  // namespace skin
