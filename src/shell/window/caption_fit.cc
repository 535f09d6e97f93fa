#include "shell/window/caption_fit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

#include "shell/window/window_widgets.h"

namespace zorella {
namespace {

constexpr int kNarrowestStretch = 75;
constexpr int kStretchStep = 3;
constexpr double kSmallestPointSize = 6;
constexpr double kPointStep = 0.25;
constexpr double kFitSlack = 2;

QStyleOptionButton ButtonOption(const QWidget& control) {
  QStyleOptionButton option;
  option.initFrom(&control);
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    option.text = button->text();
  } else if (const auto* box = qobject_cast<const QCheckBox*>(&control)) {
    option.text = box->text();
  }
  return option;
}

}  // namespace

QStringList CaptionLines(const QWidget& control, const QString& caption) {
  if (qobject_cast<const CaptionButton*>(&control) != nullptr) {
    return CaptionButton::DisplayLines(caption);
  }
  return {caption};
}

QRect CaptionRoom(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    const int margin = label->margin();
    return label->contentsRect().adjusted(margin, margin, -margin, -margin);
  }
  const QStyleOptionButton option = ButtonOption(control);
  if (qobject_cast<const QCheckBox*>(&control) != nullptr) {
    return control.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &control);
  }
  if (qobject_cast<const QPushButton*>(&control) != nullptr) {
    return control.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &control);
  }
  return control.contentsRect();
}

bool CaptionsFit(const QWidget& control, const QFont& font, const QStringList& captions,
                 double slack) {
  const QRect room = CaptionRoom(control);
  const QFontMetricsF metrics(font, &control);
  for (const QString& caption : captions) {
    const QStringList lines = CaptionLines(control, caption);
    if (lines.size() * metrics.height() > room.height()) return false;
    for (const QString& line : lines) {
      if (std::ceil(metrics.horizontalAdvance(line)) + slack > room.width()) return false;
    }
  }
  return true;
}

void FitCaptions(QWidget& control, const QFont& preferred, const QStringList& captions) {
  const int stretch = preferred.stretch() > 0 ? preferred.stretch() : 100;
  QFont font = preferred;
  for (int s = stretch; s >= kNarrowestStretch; s -= kStretchStep) {
    font.setStretch(s);
    if (CaptionsFit(control, font, captions, kFitSlack)) {
      control.setFont(font);
      return;
    }
  }
  font.setStretch(std::min(stretch, kNarrowestStretch));
  for (double size = preferred.pointSizeF() - kPointStep; size >= kSmallestPointSize;
       size -= kPointStep) {
    font.setPointSizeF(size);
    if (CaptionsFit(control, font, captions, kFitSlack)) break;
  }
  control.setFont(font);
}

FittingIndicatorStyle::FittingIndicatorStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

int FittingIndicatorStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                       const QWidget* widget) const {
  const int value = QProxyStyle::pixelMetric(metric, option, widget);
  if ((metric == PM_IndicatorHeight || metric == PM_IndicatorWidth) && widget != nullptr &&
      qobject_cast<const QCheckBox*>(widget) != nullptr) {
    return std::min(value, widget->height());
  }
  return value;
}

}  // namespace zorella
