// The home frameset tells the switch when it is left, so that the session
// ends soon unless another page of it is asked for.
function leavePage() {
    try { fetch("leave_page.cgi?confirm=yes", {keepalive: true}); } catch (e) {}
}
