// The centring rule's arithmetic, free of any platform: where a window of a
// given size goes when centred on a target rectangle within a limiting area.
#ifndef FENNICK_APP_WINKIT_CENTRE_RULE_H
#define FENNICK_APP_WINKIT_CENTRE_RULE_H

struct CBox {
  int left;
  int top;
  int right;
  int bottom;
};

struct COrigin {
  int x;
  int y;
};

// One axis: centre on [targetLow, targetHigh], then keep [x, x + size] inside
// [areaLow, areaHigh]. Both halvings drop the fraction toward zero. A window
// larger than the area keeps its low edge on the area's, so its title bar and
// system menu stay reachable.
inline int CentredCoordinate(int areaLow, int areaHigh, int targetLow, int targetHigh, int size) {
  int x = (targetLow + targetHigh) / 2 - size / 2;
  if (x < areaLow) {
    x = areaLow;
  } else if (x + size > areaHigh) {
    x = areaHigh - size;
  }
  if (x < areaLow) {
    x = areaLow;
  }
  return x;
}

inline COrigin CentredOrigin(const CBox& area, const CBox& target, int width, int height) {
  return {CentredCoordinate(area.left, area.right, target.left, target.right, width),
          CentredCoordinate(area.top, area.bottom, target.top, target.bottom, height)};
}

#endif
