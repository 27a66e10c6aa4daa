/*
 * Turns an image's embedded profile into a transform to sRGB, cheapest checks first: it must open,
 * match the image's colour model and offer an intent. Then comes the probe for sRGB, and last the
 * tables. A null result means that there is nothing to convert with or no need to; errors are kept
 * for lack of memory.
 */
#include "colour/prepare_transform.h"

#include <optional>
#include <utility>

#include <lcms2.h>

#include "colour/lcms/lcms_context.h"
#include "colour/lcms/lcms_handles.h"
#include "colour/lcms/profile_checks.h"
#include "colour/lcms/srgb_profiles.h"
#include "colour/lcms/srgb_recognition.h"

namespace imgb64::colour {

Result<SharedTransform> prepareTransform(const image::ImageInfo& info, Stage stage) {
  const cmsContext context = libraryContext();
  if (context == nullptr) return outOfMemory();
  const Profile source(cmsOpenProfileFromMemTHR(
      context, info.iccProfile.data(), static_cast<cmsUInt32Number>(info.iccProfile.size())));
  if (!source) {
    if (allocationFailed()) return outOfMemory();
    return SharedTransform();
  }
  if (!describesColoursOf(source.get(), info.colourModel)) return SharedTransform();
  const std::optional<cmsUInt32Number> intent = sourceIntent(source.get());
  if (!intent) return SharedTransform();
  const Profile target = srgbProfileFor(context, info.colourModel);
  if (!target) return outOfMemory();
  // The probe compares each colour with its own result, which needs the same channels on both
  // sides; CMYK to RGB has not.
  if (info.colourModel != image::ColourModel::kCmyk) {
    Result<bool> identity =
        leavesColoursAsTheyAre(context, source.get(), target.get(), info.colourModel, *intent);
    if (!identity) return identity.error();
    if (*identity) return SharedTransform();
  }
  // The transform outlives both profiles, which close on return; Little CMS allows that.
  Result<std::unique_ptr<Transform>> transform =
      makeTransform(context, source.get(), target.get(), info, stage, *intent);
  if (!transform) return transform.error();
  return SharedTransform(std::move(*transform));
}

}  // namespace imgb64::colour
