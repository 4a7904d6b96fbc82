// Dialogs of the raster plug-in: element elevation, pen sizes, the
// raster-to-vector settings in their three forms, the vector-to-raster
// settings and the text-training filters. The plug-in finds tiles by key;
// layout and wording are free to change.

// Shared pieces of the conversion dialogs.

conv_method : boxed_radio_row {
  label = "Conversion method";
  : radio_button { key = "cad"; label = "&Lines"; }
  : radio_button { key = "contour"; label = "C&ontours"; }
}

conv_rectify : boxed_column {
  key = "rectify_box";
  label = "Rectification";
  : radio_column {
    : radio_button { key = "ortho"; label = "&Orthogonal"; }
    : radio_button { key = "none"; label = "&None"; }
    : radio_button { key = "ref"; label = "&Reference angles"; }
  }
  : button { key = "reference"; label = "Angles..."; is_enabled = false; }
}

conv_contour : boxed_column {
  key = "contour_settings";
  label = "Contour output";
  : radio_row {
    key = "polyline_spline_smooth";
    : radio_button { key = "polyline"; label = "&Polylines"; }
    : radio_button { key = "spline"; label = "S&plines"; }
  }
  : row {
    key = "smoothSettings";
    : edit_box { key = "smooth_indx"; label = "Smoothing (1-9):"; edit_width = 3; edit_limit = 2; }
    : slider {
      key = "sliderNumElements";
      min_value = 1; max_value = 9; small_increment = 1; big_increment = 1;
      width = 18;
    }
  }
}

conv_output : boxed_column {
  label = "Output";
  : edit_box { key = "elevation"; label = "&Elevation:"; edit_width = 12; }
  : toggle { key = "save_raster"; label = "&Keep the raster"; }
}

conv_widths_button : button { key = "size_table"; label = "Pen &sizes..."; }

conv_fixed_width : row {
  key = "user_option";
  : edit_box { key = "fwidth"; label = "&Width:"; edit_width = 10; }
  : button { key = "box"; label = "&Box <"; }
  : button { key = "pick"; label = "P&ick <"; }
}

rasterconvert : dialog {
  label = "Raster to vector conversion";
  : row {
    : column {
      conv_method;
      conv_rectify;
    }
    : column {
      : boxed_column {
        key = "advanced";
        label = "Line options";
        : toggle { key = "arrowheads"; label = "&Arrowheads"; }
        : toggle { key = "linestyle"; label = "Line &styles"; }
        : toggle { key = "linear"; label = "&Jump gaps"; }
        : row {
          : edit_box { key = "gapjump"; label = "&Gap:"; edit_width = 10; }
          : button { key = "gappick"; label = "Pic&k <"; }
        }
      }
      : boxed_column {
        label = "Line widths";
        : toggle { key = "line_widths"; label = "Keep line &widths"; }
        : toggle { key = "by_width"; label = "Layers &by width"; }
        conv_widths_button;
      }
    }
  }
  conv_contour;
  conv_output;
  ok_cancel;
}

rastersmooth : dialog {
  label = "Raster to vector conversion with smoothing";
  : row {
    : column {
      conv_method;
      conv_rectify;
      : boxed_column {
        key = "advanced";
        label = "Line options";
        : text { label = "Lines are rectified as chosen above."; }
      }
    }
    : boxed_column {
      label = "Line widths";
      : toggle { key = "line_widths"; label = "Keep line &widths"; }
      : radio_column {
        : radio_button { key = "table"; label = "From the pen &table"; }
        : radio_button { key = "average"; label = "&Average"; }
        : radio_button { key = "fixed"; label = "&Fixed"; }
      }
      conv_fixed_width;
      conv_widths_button;
    }
  }
  conv_contour;
  conv_output;
  ok_cancel;
}

edgeconvert : dialog {
  label = "Edge conversion";
  : row {
    : column {
      conv_method;
      conv_rectify;
    }
    : column {
      : boxed_column {
        key = "advanced";
        label = "Line options";
        : text { label = "Edges are traced along both sides of a line."; }
      }
      conv_contour;
    }
  }
  conv_output;
  ok_cancel;
}

rasterize : dialog {
  label = "Vector to raster conversion";
  : boxed_column {
    label = "Line width";
    : radio_row {
      : radio_button { key = "table"; label = "From the pen &table"; }
      : radio_button { key = "fixed"; label = "&Fixed"; }
    }
    conv_fixed_width;
    : button { key = "size_table"; label = "Pen &sizes..."; }
  }
  : boxed_column {
    label = "Options";
    : toggle { key = "dtext_shx_checkbox"; label = "Draw text with its &shape font"; }
    : toggle { key = "save_vector"; label = "&Keep the vectors"; }
  }
  ok_cancel;
}

cinfo : dialog {
  label = "Element elevation";
  : edit_box { key = "b_elev"; label = "&Base elevation:"; edit_width = 12; }
  : edit_box { key = "c_int"; label = "&Interval:"; edit_width = 12; }
  ok_cancel;
}

pensize_table : dialog {
  label = "Pen sizes";
  : edit_box { key = "default_width"; label = "&Default width:"; edit_width = 10; }
  : text { key = "width_guide"; width = 30; }
  : list_box {
    key = "width_select";
    label = "Pens";
    width = 36; height = 16;
    tabs = "6 20";
  }
  : row {
    : edit_box { key = "p_width"; label = "&Width:"; edit_width = 10; }
    : edit_box { key = "color_number"; label = "&Colour:"; edit_width = 4; edit_limit = 3; }
    : image {
      key = "show_image_color";
      width = 4; height = 1.5;
      fixed_width = true; fixed_height = true;
      color = 0;
    }
  }
  ok_cancel;
}

textTrain : dialog {
  label = "Reference glyphs to show";
  : row {
    : boxed_column {
      label = "Characters";
      : toggle { key = "toggleCharacters"; label = "&Only these characters"; }
      : list_box { key = "listSearchChars"; width = 14; height = 8; }
      : button { key = "buttonEditCharList"; label = "&Edit..."; }
    }
    : boxed_column {
      label = "Orientations";
      : toggle { key = "toggleOrient"; label = "Only these &orientations"; }
      : list_box { key = "listSearchOrient"; width = 14; height = 8; }
      : button { key = "buttonEditOrientList"; label = "E&dit..."; }
    }
  }
  ok_cancel;
}

TextTrainChars : dialog {
  label = "Search characters";
  : row {
    : edit_box { key = "editSearchChar"; label = "&Character:"; edit_width = 10; edit_limit = 32; }
    : button { key = "buttonAddChar"; label = "&Add"; }
  }
  : list_box { key = "listChars"; width = 20; height = 10; }
  : row {
    : button { key = "buttonDeleteChar"; label = "&Delete"; }
    : button { key = "buttonDeleteAllChar"; label = "Delete a&ll"; }
  }
  ok_only;
}

TextTrainOrient : dialog {
  label = "Search orientations";
  : row {
    : edit_box { key = "editSearchOrient"; label = "&Angle:"; edit_width = 10; edit_limit = 32; }
    : button { key = "buttonAddOrient"; label = "&Add"; }
  }
  : list_box { key = "listOrient"; width = 20; height = 10; }
  : row {
    : button { key = "buttonDeleteOrient"; label = "&Delete"; }
    : button { key = "buttonDeleteAllOrient"; label = "Delete a&ll"; }
  }
  ok_only;
}

// Colour separation, first step: how many bitonal images, on which layers,
// in which format. The text tiles show their dialog texts.
clrsep_layers : dialog {
  label = "Assign Image Layers";
  : text { key = "caption"; width = 60; }
  : row {
    : text { key = "colors_label"; width = 36; }
    : text { key = "colors"; width = 6; }
  }
  : row {
    : text { key = "count_label"; width = 36; }
    : edit_box { key = "count"; edit_width = 6; }
    : text { key = "range"; width = 12; }
  }
  : boxed_radio_column {
    key = "layer_mode";
    label = "Assign bitonal images to layers";
    : radio_button { key = "mode_current"; label = "Use the current layer"; }
    : radio_button { key = "mode_name"; label = "Use the image name as the layer name"; }
    : radio_button { key = "mode_existing"; label = "Select from existing layers"; }
  }
  : boxed_column {
    key = "format_box";
    label = "Bitonal image output format:";
    : popup_list { key = "format"; width = 40; }
  }
  : row {
    : button { key = "accept"; label = "Next"; is_default = true; }
    : button { key = "cancel"; label = "Cancel"; is_cancel = true; }
    : button { key = "help"; label = "Help"; }
  }
}

// Colour separation, second step: the images' names, colours and layers.
// The image button "slots" holds the two colour columns (its corner is the
// Available column's frame corner; each slot is filled with its palette
// index); its value is where the mouse went, in dialog pixels: "X,Y" a left
// click, "X1,Y1,X2,Y2" the left button pressed at the first point and
// released at the second, "r:X,Y" a right click.
clrsep_colors : dialog {
  label = "Colour Separation";
  : text { key = "caption"; width = 60; }
  : row {
    : column {
      : text { key = "name_label"; }
      : edit_box { key = "name"; edit_width = 24; edit_limit = 128; }
      : list_box { key = "images"; width = 24; height = 8; }
      : row {
        : button { key = "rename"; label = "Rename"; }
        : button { key = "new"; label = "New"; }
      }
      : boxed_column {
        key = "layer_box";
        label = "Layer:";
        : popup_list { key = "layer"; width = 24; }
        : text { key = "layer_name"; width = 24; }
      }
      : boxed_column {
        key = "instructions";
        label = "Instructions:";
        : text { key = "step1"; } : text { key = "step2"; } : text { key = "step3"; }
        : text { key = "step4"; } : text { key = "step5"; } : text { key = "step6"; }
        : text { key = "step7"; } : text { key = "step8"; } : text { key = "step9"; }
        : text { key = "step10"; }
      }
    }
    : column {
      : row {
        : text { key = "available_label"; }
        : text { key = "assigned_label"; }
        : text { key = "assigned_count"; width = 5; }
      }
      : image_button { key = "slots"; width = 30; height = 36; }
      : row {
        : button { key = "all"; label = ">>"; }
        : button { key = "free"; label = ">>|"; }
        : button { key = "none"; label = "<<"; }
      }
    }
    : column {
      : text { key = "properties_label"; }
      : image { key = "color_preview"; width = 20; height = 10; }
      : text { key = "color_hint"; width = 30; }
      : text { key = "color_number"; }
      : image { key = "swatch"; width = 3; height = 1; }
      : text { key = "pixels"; }
      : text { key = "rgb_label"; }
      : text { key = "rgb"; }
      : text { key = "owner_label"; }
      : text { key = "owner"; }
      : image { key = "image_preview"; width = 20; height = 10; }
      : text { key = "image_hint"; width = 30; }
    }
  }
  : row {
    : button { key = "accept"; label = "Apply Separation"; is_default = true; }
    : button { key = "cancel"; label = "Cancel"; is_cancel = true; }
    : button { key = "help"; label = "Help"; }
  }
}
