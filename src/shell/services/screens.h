#pragma once

#include <QRect>
#include <vector>

namespace zorella {

// The screens the main window can be placed on, in the window system's
// device-independent pixels (the coordinates of QWidget::move).
class ScreenGeometry {
 public:
  virtual ~ScreenGeometry() = default;

  // The available area (without task bars) of every screen; may be empty.
  virtual std::vector<QRect> AvailableAreas() const = 0;
  // The available area of the primary screen.
  virtual QRect PrimaryArea() const = 0;
  // Dots per inch of the primary screen in device-independent pixels (96 on
  // an ordinary desktop); the scale between twips and pixels.
  virtual double LogicalDpi() const = 0;
};

// The screens of the running QGuiApplication (which must exist while this is
// used). Without any screen it reports one 640 x 480 area at 96 dpi.
class QtScreenGeometry final : public ScreenGeometry {
 public:
  std::vector<QRect> AvailableAreas() const override;
  QRect PrimaryArea() const override;
  double LogicalDpi() const override;
};

}  // namespace zorella
