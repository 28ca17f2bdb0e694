// Shared form helpers of the pages.
function loginSubmit(form) {
    form.vtime.value = Math.floor(Date.now() / 500) % 4294967296;
    return true;
}
// A login page shown inside a frame takes the whole window.
function breakOut() {
    if (top !== self) top.location.href = self.location.href;
}
function passwordCheck(form) {
    if (form["new"].value !== form.cfm.value) { alert("New password unmatched!"); return false; }
    if (form["new"].value.length > 15) { alert("Password cannot exceed 15 characters!"); return false; }
    return true;
}
