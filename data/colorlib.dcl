// Dialogs of the colour dialog library: the image list, the colour
// reduction, the colour tool choice and the array settings. The library
// finds tiles by key; layout and wording are free to change.

colorlib_images : dialog {
  label = "Images";
  : text { key = "header"; label = "Name\tFile\tBitonal\tPath"; }
  : list_box { key = "images"; tabs = "16 36 44"; width = 90; height = 10; }
  : text { key = "hint"; label = "Choose an image, or OK without a choice to pick one in the drawing."; }
  : row {
    : button { key = "pick"; label = "&Pick in drawing <"; }
    ok_cancel;
  }
}

colorlib_reduce : dialog {
  label = "Colour reduction";
  : row {
    : text { label = "Colours in the image:"; }
    : text { key = "present"; width = 8; }
  }
  : row {
    : text { label = "Allowed range:"; }
    : text { key = "range"; width = 12; }
  }
  : edit_box { key = "count"; label = "&Number of colours:"; edit_width = 6; edit_limit = 10; }
  : radio_column {
    key = "action";
    : radio_button { key = "reduce"; label = "&Reduce to this number of colours"; value = "1"; }
    : radio_button { key = "bitonal"; label = "&Two colours (bitonal)"; }
  }
  errtile;
  ok_cancel;
}

colorlib_tool : dialog {
  label = "Colour image";
  : boxed_radio_column {
    key = "tool";
    label = "Tool";
    : radio_button { key = "reduce"; label = "Colour &reduction"; value = "1"; }
    : radio_button { key = "separate"; label = "Colour &separation"; }
    : radio_button { key = "bitonal"; label = "&Two colours (bitonal)"; }
  }
  ok_cancel;
}

colorlib_array : dialog {
  label = "Array";
  : radio_row {
    key = "kind";
    : radio_button { key = "rectangular"; label = "&Rectangular"; }
    : radio_button { key = "polar"; label = "&Polar"; }
  }
  : boxed_column {
    key = "rectangular_box";
    label = "Rectangular array";
    : edit_box { key = "rows"; label = "Ro&ws:"; edit_width = 8; edit_limit = 10; }
    : edit_box { key = "columns"; label = "Co&lumns:"; edit_width = 8; edit_limit = 10; }
    : edit_box { key = "row_distance"; label = "Row &distance:"; edit_width = 12; edit_limit = 32; }
    : edit_box { key = "column_distance"; label = "Column d&istance:"; edit_width = 12; edit_limit = 32; }
    : button { key = "pick"; label = "Pic&k spacing <"; }
  }
  : boxed_column {
    key = "polar_box";
    label = "Polar array";
    : edit_box { key = "items"; label = "Number of ite&ms:"; edit_width = 8; edit_limit = 10; }
    : edit_box { key = "fill_angle"; label = "&Angle to fill:"; edit_width = 12; edit_limit = 32; }
    : toggle { key = "rotate"; label = "R&otate items as copied"; }
  }
  errtile;
  ok_cancel;
}
