// The progress bar the single-page programs (imgvector, imgclean) draw on
// standard error while they work on a page.
#pragma once

// Starts a run's bar, labelled (the label is kept, not copied). Whether
// standard error is a terminal is asked here, once a run: the page readers
// and writers report every row.
void ProgramBarStart(const char* label);
// Shows percent (0 to 100) on a terminal once the run has taken a second,
// redrawing only when the percentage changes.
void ProgramBarShow(int percent);
// Ends the bar's line when a bar was drawn.
void ProgramBarEnd();
