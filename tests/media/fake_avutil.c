/*
 * Stands in for the utility library in the loader tests. It carries the
 * library's file name but exports only the first two entry points of its
 * table (the log hooks), so resolving it must fail at the third.
 */
void av_log_set_callback(void) {}
void av_log_set_level(void) {}
