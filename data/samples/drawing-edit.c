// An edit script for imgedit on drawing.tif, in the form RasterEdit's call
// trace takes: erase a window, draw a line, rotate a selection, undo one step.

// Erase the window (100, 100) - (400, 300): cut it into the selection, erase it.
    RasterEdit(REDIT_PICK_CUT, NULL);
    RasterEdit(REDIT_ADD, NULL);
    G_EXTENTS_XMIN(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 100.000000;
    G_EXTENTS_YMIN(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 100.000000;
    G_EXTENTS_XMAX(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 400.000000;
    G_EXTENTS_YMAX(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 300.000000;
    RasterEdit(REDIT_WINDOW, &aHandleWindow);
    RasterEdit(REDIT_ERASE, NULL);
    RasterEdit(REDIT_CANCEL, NULL);

// Draw a line 5 pixels wide across the sheet, merged into the picture.
    REDIT_RASTERIZE_COLOR(&aHandleRasterize)   = 1;
    RasterEdit(REDIT_BEGIN_RASTERIZE, NULL);
    G_LINE_X1(&REDIT_LINE_SOURCE(&aHandleLine)) = 50.000000;
    G_LINE_Y1(&REDIT_LINE_SOURCE(&aHandleLine)) = 1000.000000;
    G_LINE_X2(&REDIT_LINE_SOURCE(&aHandleLine)) = 1650.000000;
    G_LINE_Y2(&REDIT_LINE_SOURCE(&aHandleLine)) = 1000.000000;
    REDIT_LINE_WIDTH(&aHandleLine)             = 5;
    RasterEdit(REDIT_LINE, &aHandleLine);
    RasterEdit(REDIT_END_RASTERIZE, NULL);

// Rotate the window (800, 400) - (1200, 700) by 30 degrees about its centre.
    RasterEdit(REDIT_PICK_CUT, NULL);
    RasterEdit(REDIT_ADD, NULL);
    G_EXTENTS_XMIN(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 800.000000;
    G_EXTENTS_YMIN(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 400.000000;
    G_EXTENTS_XMAX(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 1200.000000;
    G_EXTENTS_YMAX(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 700.000000;
    RasterEdit(REDIT_WINDOW, &aHandleWindow);
    REDIT_ROTATE_ANGLE(&aHandleRotate)         = 0.5235987755982988000000;
    G_XPOINT(&REDIT_ROTATE_POINT(&aHandleRotate)) = 1000.000000;
    G_YPOINT(&REDIT_ROTATE_POINT(&aHandleRotate)) = 550.000000;
    REDIT_ROTATE_PRESERVE(&aHandleRotate)      = 0;
    RasterEdit(REDIT_ROTATE, &aHandleRotate);
    RasterEdit(REDIT_CANCEL, NULL);

// Undo the last step: the rotation.
    RasterEdit(REDIT_UNDO, NULL);
