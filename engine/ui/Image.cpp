/*
 * Maps an image's settings to and from data names and guards the fill fraction. Loaded data and
 * SetFillAmount treat a bad fraction differently: loading reports a failure, while the setter
 * brings the value into range.
 */
#include "engine/ui/Image.h"

#include <cmath>

#include "engine/data/ComponentRegistry.h"

namespace engine {

GLOOPOLIS_COMPONENT(engine::Image, "Image");

const std::vector<std::pair<const char*, Image::Type>>* EnumNames<Image::Type>::Get() {
    // Built on the first call and kept for the program's life, so the returned pointer stays
    // valid.
    static const std::vector<std::pair<const char*, Image::Type>> names = {
        {"Simple", Image::Type::Simple},
        {"Filled", Image::Type::Filled},
    };
    return &names;
}

const std::vector<std::pair<const char*, Image::FillMethod>>* EnumNames<Image::FillMethod>::Get() {
    static const std::vector<std::pair<const char*, Image::FillMethod>> names = {
        {"Horizontal", Image::FillMethod::Horizontal},
        {"Vertical", Image::FillMethod::Vertical},
        {"Radial360", Image::FillMethod::Radial360},
    };
    return &names;
}

void Image::Describe(FieldSet<Image>& f) {
    DescribeGraphic(f);
    f.Field("sprite", &Image::sprite);
    // "type" names the component in data, so the image type is "imageType".
    f.Field("imageType", &Image::type);
    f.Field("fillMethod", &Image::fillMethod);
    f.Custom("fillOrigin", [](Image& i, const Json& j, const ReadContext& c) {
        FieldIO<int>::Read(j, i.fillOrigin, c);
        if (i.fillOrigin < 0 || i.fillOrigin > 3) c.Fail("fillOrigin must be 0 to 3");
    });
    f.Field("fillClockwise", &Image::fillClockwise);
    f.Custom("fillAmount", [](Image& i, const Json& j, const ReadContext& c) {
        float v = 1;
        FieldIO<float>::Read(j, v, c);
        // Negating the range test also catches NaN, which fails both comparisons.
        if (!(v >= 0 && v <= 1)) c.Fail("fillAmount must be between 0 and 1");
        i.fill = v;
    });
}

void Image::SetFillAmount(float value) { fill = std::isnan(value) ? 0.0f : Mathf::Clamp01(value); }

}  // namespace engine
