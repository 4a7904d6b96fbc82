// Raster snaps: points put onto the raster's end points, crossings, nearest
// lines and edges by the engine's snap, either through the transparent
// commands typed at a point prompt or by the automatic point filter.
#pragma once

// The transparent snap of one mode (the RasterSnapMode bits); its result is
// typed into the waiting prompt.
void RasterSnap(int mode);
// One object-snap bit (1, 8, 32 or 512) tried at a UCS point: 1 with the
// snapped UCS point in out, 0 when there is none.
int RasterSnapFilterPoint(int osnapBit, const double point[2], double out[2]);
// The engine's search radius in pixels: the pick aperture of the current
// view, at least 10 pixels.
double RasterSnapAperture();

// The automatic snap's switch.
int AutoSnapOff();
int AutoSnapIsOn();

// The aperture box shown (APBOX 1) for the object's life; the user's value
// comes back at its end.
class ApertureBoxShown {
public:
  ApertureBoxShown();
  ~ApertureBoxShown();
  ApertureBoxShown(const ApertureBoxShown &) = delete;
  ApertureBoxShown &operator=(const ApertureBoxShown &) = delete;

private:
  static void setTo(int value);
  int saved_ = -1;
};
