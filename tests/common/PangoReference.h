// A Pango layout in the font of a gfx::Font, set up as the font lays out its
// text (metrics unhinted, grey antialiasing, glyph positions not rounded),
// on a font map of its own: what the text-drawing tests draw their
// reference pictures with. The layout holds its context and font map; one
// g_object_unref frees all three.
#pragma once

#include <GfxFont.h>

#include <pango/pangocairo.h>

inline PangoLayout* ReferenceFontLayout(const gfx::Font& font)
{
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    g_object_unref(map);  // held by the context
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, opts);
    cairo_font_options_destroy(opts);
    pango_context_set_round_glyph_positions(context, FALSE);
    PangoFontDescription* pd = pango_font_description_new();
    pango_font_description_set_family(pd, font.families().c_str());
    pango_font_description_set_weight(pd, static_cast<PangoWeight>(font.desc().weight));
    pango_font_description_set_style(pd, font.desc().italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(pd, font.metrics().emHeight * PANGO_SCALE);
    PangoLayout* l = pango_layout_new(context);
    g_object_unref(context);  // held by the layout
    pango_layout_set_font_description(l, pd);
    pango_font_description_free(pd);
    return l;
}
