#pragma once

#include <QFont>
#include <QProxyStyle>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace zorella {

// Captions that stay whole inside the place the window's table gives their
// control, whatever the screen's dots per inch or scale.

// The lines `control` draws for `caption`: CaptionButton's display lines,
// else the caption itself as one line.
QStringList CaptionLines(const QWidget& control, const QString& caption);

// Where `control` draws its caption text, in its own coordinates: a label's
// contents less its margin, a check box's contents beside its tick box, a
// push button's contents inside its frame.
QRect CaptionRoom(const QWidget& control);

// True when every line of each of `captions` is at most the room's width
// less `slack` pixels wide in `font`, and the lines of each caption one
// below the other are at most the room's height.
bool CaptionsFit(const QWidget& control, const QFont& font, const QStringList& captions,
                 double slack);

// Gives `control` the first font in which all `captions` fit with two
// pixels to spare: `preferred`, then the same face narrower (stretch down to
// 75 %), then narrowest and smaller, a quarter point at a time, down to six
// points (taken even when it does not fit).
void FitCaptions(QWidget& control, const QFont& preferred, const QStringList& captions);

// The window's style with tick boxes no taller than their check box, so a
// low check box (Check5) shows its box whole.
class FittingIndicatorStyle final : public QProxyStyle {
 public:
  // Proxies a new instance of the application's style.
  FittingIndicatorStyle();
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace zorella
