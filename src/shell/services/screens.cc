#include "shell/services/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace zorella {
namespace {

constexpr QRect kNoScreenArea(0, 0, 640, 480);
constexpr double kOrdinaryDpi = 96;

}  // namespace

std::vector<QRect> QtScreenGeometry::AvailableAreas() const {
  std::vector<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    areas.push_back(screen->availableGeometry());
  }
  if (areas.empty()) areas.push_back(kNoScreenArea);
  return areas;
}

QRect QtScreenGeometry::PrimaryArea() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : kNoScreenArea;
}

double QtScreenGeometry::LogicalDpi() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 0;
  return dpi > 0 ? dpi : kOrdinaryDpi;
}

}  // namespace zorella
