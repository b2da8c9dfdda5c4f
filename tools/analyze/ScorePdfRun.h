#pragma once
// marisco-analyze --score-pdf IN.vltx OUT.pdf: lays out a score file on pages
// and writes it as PDF, with the export settings that shape pages (paper,
// margins, orientation, title, page and bar numbers, systems and their
// distances), as a score export builds them. Runs without a display (the
// offscreen platform), so it takes over before the tool's own start.

// True when the command line asks for --score-pdf.
bool scorePdfWanted(int argc, char **argv);
// Runs it: 0, or 2 with a message on stderr.
int runScorePdf(int argc, char **argv);
