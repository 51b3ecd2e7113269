#pragma once
// A sprite (or a plain rectangle) filling the element's rectangle in a colour; optionally drawn
// only in part (a progress bar) by `fillAmount`.
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

class Image final : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    Sprite sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;  // Radial360

    // The drawn fraction of a Filled image, clamped to [0, 1] (NaN counts as 0).
    float fillAmount() const { return fill; }
    void SetFillAmount(float value);

    static void Describe(FieldSet<Image>& f);

private:
    float fill = 1;
};

template <>
struct EnumNames<Image::Type> {
    static const std::vector<std::pair<const char*, Image::Type>>* Get();
};
template <>
struct EnumNames<Image::FillMethod> {
    static const std::vector<std::pair<const char*, Image::FillMethod>>* Get();
};

}  // namespace engine
