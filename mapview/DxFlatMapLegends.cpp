// The grid legend (colour scale of the grid data's contour levels) and the
// file legend (world image and every data set shown), placed so that
// neither covers the other.
#include "FlatMapScene.h"
#include "LegendLayout.h"

#include <CNumbers.h>
#include <MapArrayPlus.h>
#include <NumberHelpers.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The white-box image stretched to w x h pixels at (x, y), tinted.
void DrawBox(FlatMapScene& s, float x, float y, float w, float h, gfx::Colour tint)
{
    if (!s.whiteBoxTexture || s.whiteBoxSize.x <= 0.0f || s.whiteBoxSize.y <= 0.0f) return;
    s.sprite->setTransform(gfx::Affine2D::scaling(w / s.whiteBoxSize.x, h / s.whiteBoxSize.y) *
                           gfx::Affine2D::translation(x, y));
    s.sprite->draw(*s.whiteBoxTexture, nullptr, gfx::Vec2{}, gfx::Vec2{}, tint);
}

void DrawLegendText(FlatMapScene& s, gfx::Font& f, const wxString& text, double scale, double x, double y,
                    unsigned format)
{
    gfx::IntRect rect{0, 0, 1, 1};
    s.sprite->setTransform(gfx::Affine2D::scaling(scale, scale) * gfx::Affine2D::translation(x, y));
    f.drawText(s.sprite.get(), text.utf8_string(), &rect, format, gfx::Colour::white());
}

void Segment(FlatMapScene& s, float x0, float y0, float x1, float y1, gfx::Colour c)
{
    const gfx::Vec2 p[2] = {{x0, y0}, {x1, y1}};
    s.line->draw(p, 2, c);
}

// The file legend's text and its number of lines.
wxString FileLegendText(const FlatMapScene& s, int& lines)
{
    const PlotData& pd = *s.plotData;
    wxString text = "World Map : ";
    text << (s.mapQuestMode ? wxString("MapQuest") : s.mapFileName) << "\n";
    lines = 1;
    if (pd.showPointLines && !s.pointLines.empty()) {
        text << "Point List : " << s.pointFileName << "\n";
        ++lines;
    }
    if (pd.showSatPat && !s.satPatLines.empty()) {
        text << "Satellite Pattern : " << s.satPatFileName << "\n";
        ++lines;
    }
    if (pd.showBeams && !s.beamLines.empty()) {
        text << "Elliptic Satellite Beams: Sat Longitude:" << FormatNumber(pd.beamSatLon, 3) << "E\n";
        ++lines;
    }
    if (pd.showAzElContours && !s.azElLines.empty()) {
        const wxString altitude = std::trunc(pd.azElSatAlt) == 35786.0 ? wxString("GEO")
                                                                         : FormatNumber(pd.azElSatAlt, 3) + " km";
        text << "AzEl Satellite : Latitude:" << FormatNumber(pd.azElSatLat, 3) << "N, Longitude:"
             << FormatNumber(pd.azElSatLon, 3) << "E, Altitude:" << altitude << "\n";
        ++lines;
    }
    if (pd.showGridData && !s.gridFileName.empty()) {
        const MapArrayPlus* grid = s.grid;
        const bool anyValid = grid && std::isfinite(grid->minValue) && std::isfinite(grid->maxValue);
        const double minValue = anyValid ? grid->minValue : 0.0;
        const double maxValue = anyValid ? grid->maxValue : 0.0;
        text << "Grid Data File: " << s.gridFileName << "\n";
        text << wxString::FromUTF8(cnum::Format("Grid Data: Min Value:%8.4f, Max Value:%8.4f", minValue, maxValue))
             << "\n";
        lines += 2;
    }
    if (pd.showTLETrack && !s.tleLines.empty()) {
        text << "TLE Ground Track: " << s.tleFileName;
        ++lines;
    }
    return text;
}

// Both legends placed as this frame draws them: the grid legend under the
// switches renderFrame draws it under, the file legend when it is on.
LegendLayout LegendsOf(const FlatMapScene& s)
{
    const PlotData* pd = s.plotData;
    const bool fileShown = pd && pd->showFileLegend;
    int fileLines = 1;
    if (pd) FileLegendText(s, fileLines);
    const bool gridShown = s.grid && pd && pd->showGridData && pd->showDataLegend && !s.grid->arrows;
    const int gridPos = s.grid ? s.grid->legendPos : LEGEND_BOTTOM_RIGHT;
    LegendLayout layout = PlaceLegends(s.viewWidth, s.viewHeight, gridPos, fileShown,
                                       pd ? pd->fileLegendPos : FILE_LEGEND_TOP, fileLines);
    if (!gridShown) {
        // No grid legend to keep clear of: the file legend stays centred.
        layout.file = PlaceLegends(s.viewWidth, s.viewHeight, gridPos, false,
                                   pd ? pd->fileLegendPos : FILE_LEGEND_TOP, fileLines)
                          .file;
    }
    return layout;
}

}  // namespace

LegendLayout PlaceLegends(float viewWidth, float viewHeight, int gridLegendPos, bool fileLegendShown,
                          int fileLegendPos, int fileLines)
{
    const float vw = std::max(viewWidth, 1.0f), vh = std::max(viewHeight, 1.0f);
    const bool gridLeft = gridLegendPos == LEGEND_TOP_LEFT || gridLegendPos == LEGEND_BOTTOM_LEFT;
    const bool gridTop = gridLegendPos == LEGEND_TOP_LEFT || gridLegendPos == LEGEND_TOP_RIGHT;
    const bool fileTop = fileLegendPos == FILE_LEGEND_TOP;
    const float fileHeight = kFileLegendLineHeight * static_cast<float>(std::max(fileLines, 1));

    LegendLayout out;
    out.grid = {gridLeft ? 0.0f : vw - kGridLegendWidth, gridTop ? 0.0f : vh - kGridLegendHeight, kGridLegendWidth,
                kGridLegendHeight};
    out.file = {(vw - kFileLegendWidth) / 2.0f, fileTop ? 0.0f : vh - fileHeight, kFileLegendWidth, fileHeight};
    if (!fileLegendShown || !out.grid.Overlaps(out.file)) return out;

    // The rows the file legend leaves free, and the grid legend at its end
    // of them.
    const float freeTop = fileTop ? fileHeight : 0.0f;
    const float freeBottom = fileTop ? vh : vh - fileHeight;
    const float freeHeight = freeBottom - freeTop;
    auto gridInFreeRows = [&](float height) {
        out.grid.height = height;
        out.grid.y = gridTop ? freeTop : freeBottom - height;
    };
    if (freeHeight >= kGridLegendHeight) {
        gridInFreeRows(kGridLegendHeight);
    } else if (vw - kGridLegendWidth >= kFileLegendWidth) {
        // Centred in the columns beside the grid legend.
        const float spare = (vw - kGridLegendWidth - kFileLegendWidth) / 2.0f;
        out.file.x = gridLeft ? kGridLegendWidth + spare : spare;
    } else if (freeHeight >= kMinGridLegendHeight) {
        gridInFreeRows(freeHeight);
    }
    return out;
}

void FlatMapScene::DrawGridLegend()
{
    if (!grid || !sprite || !line || !d3dDevice || !titleFont || !legendFont) return;
    const MapArrayPlus& g = *grid;

    // The levels as set up. Without a usable step (not set up yet, or a bad
    // value from the settings) the legend shows the scale the cell markers
    // use: ten steps over the data's range, or one level for a constant or
    // empty grid.
    double lowest = g.minContour, highest = g.maxContour, step = g.contourStep;
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(lowest) || !std::isfinite(highest)) {
        const bool anyValid = std::isfinite(g.minValue) && std::isfinite(g.maxValue);
        lowest = anyValid ? g.minValue : 0.0;
        highest = anyValid ? g.maxValue : 0.0;
        step = (highest - lowest) / 10.0;
    }
    int n = 1;
    if (step > 0.0 && std::isfinite(step)) {
        // Capped: more bands than the legend has pixels cannot be told apart,
        // and the count must stay an int.
        const double bands = std::trunc((highest - lowest) / step) + 1.0;
        n = static_cast<int>(std::clamp(bands, 1.0, static_cast<double>(MAX_CONTOUR_LEVELS + 1)));
    }
    const bool singleLevel = !(step > 0.0) || !std::isfinite(step);

    // At its corner, clear of the file legend; the bands share the box's
    // height less the title (27 above) and the frame (3 below).
    const LegendBox box = LegendsOf(*this).grid;
    const float x = box.x, y = box.y, boxHeight = box.height;
    const float a = (boxHeight - 30.0f) / static_cast<float>(n + 1);

    sprite->begin(kScreenSprite);
    d3dDevice->setAlphaTest(true, 0);
    DrawBox(*this, x, y, kGridLegendWidth, boxHeight, gfx::Colour::black());
    sprite->flush();

    DrawLegendText(*this, *titleFont, "LEGEND", 1.0, x + 70.0, y + 4.0, gfx::TextCenter | gfx::TextNoClip);
    // Every level keeps its band; the values are thinned to what can be
    // read, the lowest and the top always written.
    const gfx::FontMetrics& m = legendFont->metrics();
    double textHeight = std::max(m.lineHeight, m.ascent + m.descent);
    if (!(textHeight > 0.0)) textHeight = std::abs(legendFont->desc().height);
    textHeight *= kGridLegendValueScale;
    const double textStep = singleLevel ? 0.0 : step;
    const double firstIndex = singleLevel ? 0.0 : std::nearbyint(lowest / step);
    const std::vector<bool> labelled =
        LegendLabelsShown(n, a, textHeight, std::fabs(firstIndex) < 1e15 ? static_cast<long long>(firstIndex) : 0);
    // Each level's value hangs below its tick; the top value at the top.
    std::vector<LegendValueLabel> values(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        LegendValueLabel& v = values[static_cast<size_t>(i)];
        v.top = y + 25.0 + (n - i) * a;
        v.shown = labelled[static_cast<size_t>(i)];
        if (v.shown) v.text = LegendLevelText(singleLevel ? lowest : lowest + i * step, textStep);
    }
    values.back() = {y + 25.0, LegendLevelText(highest, textStep), labelled[static_cast<size_t>(n)]};
    // Within the frame and the view.
    SettleLegendLabels(values, textHeight, std::max(y + 25.0, 0.0),
                       std::min(static_cast<double>(y + boxHeight) - 3.0, static_cast<double>(viewHeight)));
    for (const LegendValueLabel& v : values)
        if (v.shown)
            DrawLegendText(*this, *legendFont, wxString::FromUTF8(v.text), kGridLegendValueScale, x + 81.0, v.top,
                           gfx::TextNoClip);
    sprite->flush();

    for (int i = 0; i < n; ++i)
        DrawBox(*this, x + 14.0f, y + 27.0f + (n - 1 - i) * a, 60.0f, a, OpaqueColour(g.GetContourColour(i)));
    if (g.showOutside) DrawBox(*this, x + 14.0f, y + 27.0f, 60.0f, a / 2.0f, gfx::Colour::white());
    sprite->end();

    line->setWidth(2.0f);
    line->setAntialias(false);
    line->begin();
    for (int i = 0; i < n; ++i) {
        const float ty = y + 27.0f + (n - i) * a;
        const double mid = lowest + (i + 0.5) * step;
        const gfx::Colour c = singleLevel ? OpaqueColour(g.GetContourColour(0))
                                          : GridDataColour(mid, lowest, step).Packed();
        Segment(*this, x + 13.5f, ty, x + 79.0f, ty, c);
    }
    Segment(*this, x + 13.5f, y + 27.0f + a / 2.0f, x + 79.0f, y + 27.0f + a / 2.0f, gfx::Colour::white());
    line->end();

    line->setWidth(1.0f);
    line->setAntialias(false);
    line->begin();
    const float left = x + 2.0f, top = y + 2.0f, right = x + kGridLegendWidth - 2.0f, bottom = y + boxHeight - 2.0f;
    const gfx::Colour white = gfx::Colour::white();
    Segment(*this, left, top, right, top, white);
    Segment(*this, right, top, right, bottom, white);
    Segment(*this, right, bottom, left, bottom, white);
    Segment(*this, left, bottom, left, top, white);
    line->end();
}

void FlatMapScene::DrawFileLegend()
{
    if (!plotData || !sprite || !d3dDevice || !legendFont) return;
    int lines = 1;
    const wxString text = FileLegendText(*this, lines);
    const LegendBox box = LegendsOf(*this).file;
    const float x = box.x, y = box.y, height = box.height;

    sprite->begin(kScreenSprite);
    d3dDevice->setAlphaTest(true, 0);
    DrawBox(*this, x, y, kFileLegendWidth, height, gfx::Colour::black());
    sprite->flush();
    DrawLegendText(*this, *legendFont, text, 0.9, x + 280.0, y + 4.0, gfx::TextCenter | gfx::TextNoClip);
    sprite->flush();
    sprite->end();
}

namespace {

// The least d in [lo, hi] for which value lies within tol of a multiple of
// 10^-d; hi when none does.
int DecimalsFor(double value, double tol, int lo, int hi)
{
    for (int d = lo; d < hi; ++d) {
        const double scale = std::pow(10.0, d);
        const double scaled = value * scale;
        if (std::fabs(scaled - std::nearbyint(scaled)) <= tol * scale) return d;
    }
    return hi;
}

// "2.500" -> "2.5", "3.00" -> "3", "-0.0" -> "0"; an exponent is kept.
std::string TrimZeros(const std::string& text)
{
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const std::string exponent = e == std::string::npos ? std::string() : text.substr(e);
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    if (mantissa == "-0") mantissa = "0";
    return mantissa + exponent;
}

}  // namespace

std::string LegendLevelText(double level, double step)
{
    if (std::isnan(level)) return "nan";
    if (std::isinf(level)) return level > 0.0 ? "inf" : "-inf";
    if (!(step > 0.0) || !std::isfinite(step)) return FormatNumber(level, 4).ToStdString();
    // Repeated addition leaves a level next to zero rather than on it.
    const double tol = step * 1e-3;
    if (std::fabs(level) <= tol) return "0";
    // The step's own digits, at most four significant ones (a third of a
    // unit is 0.3333), then up to two more for a level off the step's digits.
    const int stepCap = std::clamp(3 - static_cast<int>(std::floor(std::log10(step))), 0, 20);
    const int stepDigits = DecimalsFor(step, step * 1e-6, 0, stepCap);
    const int digits = DecimalsFor(level, tol, stepDigits, stepDigits + 2);
    const std::string fixed = TrimZeros(cnum::Format("%.*f", digits, level));
    if (std::fabs(level) < 1e7 && digits <= 6) return fixed;
    // Too long for the legend in full, unless the exponent form with the
    // mantissa digits that tell levels a step apart would be longer (the
    // choice then made alike for the levels of one legend).
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(level))));
    const int stepExponent = static_cast<int>(std::floor(std::log10(step)));
    const int needed = std::max(0, exponent - stepExponent);
    const size_t exponentLength = (level < 0.0 ? 1u : 0u) + 1u + (needed > 0 ? needed + 1u : 0u) + 4u;
    if (fixed.size() <= exponentLength) return fixed;
    const int most = std::clamp(needed + 3, 6, 16);
    int mantissaDigits = 0;
    for (; mantissaDigits < most; ++mantissaDigits) {
        const double unit = std::pow(10.0, exponent - mantissaDigits);
        const double scaled = level / unit;
        if (std::fabs(scaled - std::nearbyint(scaled)) * unit <= tol) break;
    }
    return TrimZeros(cnum::Format("%.*e", mantissaDigits, level));
}

std::vector<bool> LegendLabelsShown(int levels, double spacing, double textHeight, long long firstIndex)
{
    if (levels < 1) return {};
    std::vector<bool> shown(static_cast<size_t>(levels) + 1, true);
    if (!(spacing < textHeight)) return shown;  // they fit (or no usable sizes)
    // The least round stride whose labels clear each other; past the top
    // only the two ends remain.
    long long k = 0;
    for (long long base = 1; k == 0; base *= 10) {
        for (const long long m : {1LL, 2LL, 5LL}) {
            const long long stride = base * m;
            if (stride > levels || static_cast<double>(stride) * spacing >= textHeight) {
                k = stride;
                break;
            }
        }
    }
    for (int i = 1; i < levels; ++i) {
        const long long index = ((firstIndex + i) % k + k) % k;
        shown[i] = index == 0 && i >= k && levels - i >= k;
    }
    return shown;
}

void SettleLegendLabels(std::vector<LegendValueLabel>& labels, double height, double minTop, double maxBottom)
{
    if (labels.empty()) return;
    for (LegendValueLabel& l : labels) {
        if (!std::isfinite(l.top)) l.top = minTop;
        l.top = std::max(std::min(l.top, maxBottom - height), minTop);
    }
    // The ends first, then the rest from the bottom up.
    std::vector<size_t> order{0};
    if (labels.size() > 1) order.push_back(labels.size() - 1);
    for (size_t i = 1; i + 1 < labels.size(); ++i) order.push_back(i);
    std::vector<const LegendValueLabel*> written;
    for (size_t i : order) {
        LegendValueLabel& l = labels[i];
        if (!l.shown) continue;
        for (const LegendValueLabel* w : written)
            if (std::fabs(w->top - l.top) < height - 1e-6 || w->text == l.text) {
                l.shown = false;
                break;
            }
        if (l.shown) written.push_back(&l);
    }
}
