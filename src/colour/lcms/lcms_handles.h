// Owners of Little CMS's profiles, transforms and tone curves, and the flags
// that every transform of the tool is made with.
#pragma once

#include <memory>

#include <lcms2.h>

namespace imgb64::colour {

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using LibraryTransform = std::unique_ptr<void, TransformDeleter>;

struct CurveFreer {
  void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using ToneCurve = std::unique_ptr<cmsToneCurve, CurveFreer>;

// Black point compensation, and no cache of the last colour, so that threads
// may use one transform at once.
constexpr cmsUInt32Number kTransformFlags = cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE;

}  // namespace imgb64::colour
