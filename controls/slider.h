#pragma once
// The horizontal slider of the main window pages and its value tip.
//
// The slider never moves itself while the user drags: it posts 1094
// (WM_USER+70) with the new position and its control id to its owner, which
// answers with SetPos. Any window may also send 1094 to the slider; the
// slider passes it on to its owner with its own id.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "controls/control_support.h"

namespace controls {

// The small shaped window that floats above the thumb and shows the value.
class CTipDlg : public QWidget {
    Q_OBJECT
public:
    explicit CTipDlg(QWidget* parent = nullptr);

    void SetTipText(const QString& text);
    QString TipText() const { return text_; }
    QImage Compose() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_ = QStringLiteral("0");
    QImage background_;
};

class CPngHSliderBar : public QWidget {
    Q_OBJECT
public:
    explicit CPngHSliderBar(QWidget* parent = nullptr);
    ~CPngHSliderBar() override;

    // Places the slider at `rect` (the parent's client coordinates) with
    // range 0..10 and position 0, and makes its hidden tip.
    void Create(int id, QWidget* parent, const QRect& rect);

    HWND Handle() const { return hwnd_; }
    void SetOwnerWindow(HWND owner) { owner_ = owner; }
    HWND OwnerWindow() const;
    int ControlId() const { return id_; }

    // Cuts the empty and the filled track from two page-sized pictures.
    void SetTrackPictures(const QImage& empty, const QImage& filled, int left, int top, int right,
                          int bottom);
    void SetThumbPictures(const QImage& normal, const QImage& disabled, bool thumbAtTop);
    void SetRange(int minimum, int maximum);
    void SetPos(int position);
    int GetPos() const { return position_; }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    void ShowTicks();

    // The geometry rules, in the parent's client coordinates.
    int ThumbX() const;
    int ThumbY() const;
    QRect ThumbRect() const;  // in the slider
    int PositionFromPoint(int parentX) const;

    static constexpr int kTipTimer = 1001;
    void OnTimer(int id);
    bool TipShown() const { return tipShown_; }
    bool Dragging() const { return dragging_; }
    CTipDlg* Tip() const { return tip_; }

    QImage Compose() const;

protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent*) override;

private:
    platform::LRESULT OnMessage(std::uint32_t msg, WPARAM wParam, LPARAM lParam);
    void Notify(int position);
    void HideTip();
    // The slider's rectangle in the parent's client coordinates.
    QRect Bounds() const { return geometry(); }

    HWND hwnd_ = 0;
    HWND owner_ = 0;
    int id_ = 0;
    QImage channel_;
    QImage filledChannel_;
    QImage thumb_;
    QImage disabledThumb_;
    bool thumbAtTop_ = false;
    float rounding_ = 0.5f;
    int thumbWidth_ = 0;
    int thumbHeight_ = 0;
    int position_ = 0;
    int minimum_ = 0;
    int maximum_ = 10;
    bool dragging_ = false;
    CTipDlg* tip_ = nullptr;
    bool tipShown_ = false;
    bool ticks_ = false;
    QTimer tipTimer_;
};

}  // namespace controls
