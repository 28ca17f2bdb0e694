// The handler of the URL rows whose pages are not built yet: their rows
// render the "not available yet" page and this handler takes their events
// without acting on them, so no form of theirs changes anything or reports
// success. Each page that lands takes its rows out; the last one deletes
// this file.
#include "web/httpd.h"

int web_standin_handler(http_event*, http_request*) { return 0; }
