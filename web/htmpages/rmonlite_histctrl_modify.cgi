<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>RMON History Control</title>
<link rel="stylesheet" href="k7q_default.css">
</head>
<body>
<h2>RMON History Control</h2>
<h3>Index <!--#var sspvar_rmonhistctrl_tag_ssi 0 10000--> - <!--#var sspvar_rmonhistctrl_tag_ssi 6 10000--></FONT></h3>
<form name="histctrl_form" method="post" action="rmonlite_histctrl_modify.cgi" onsubmit="return histCheck(this)">
<input type="hidden" name="ctrl_id" value="<!--#var sspvar_rmonhistctrl_tag_ssi 0 10000-->">
<input type="hidden" name="entry_status" value="<!--#var sspvar_rmonhistctrl_tag_ssi 8 10000-->">
<table class="form">
<tr><td>Source Interface</td><td><!--#var sspvar_rmonhistctrl_tag_ssi 1 10000--></td></tr>
<tr><td>Buckets Requested</td><td><!--#var sspvar_rmonhistctrl_tag_ssi 2 10000--></td></tr>
<tr><td>Buckets Granted</td><td><!--#var sspvar_rmonhistctrl_tag_ssi 3 10000--></td></tr>
<tr><td>Interval (seconds)</td><td><input type="text" name="input_interval" size="8" value="<!--#var sspvar_rmonhistctrl_tag_ssi 4 10000-->" <!--#var sspvar_rmonhistctrl_tag_ssi 9 10000-->></td></tr>
<tr><td>Owner</td><td><input type="text" name="input_owner" size="20" maxlength="20" value="<!--#var sspvar_rmonhistctrl_tag_ssi 5 10000-->" <!--#var sspvar_rmonhistctrl_tag_ssi 9 10000-->></td></tr>
<tr><td>Status</td><td><input type="radio" name="histctrl_enable" value="1" <!--#var sspvar_rmonhistctrl_tag_ssi 10 10000-->> Enable <input type="radio" name="histctrl_enable" value="2" <!--#var sspvar_rmonhistctrl_tag_ssi 11 10000-->> Disable</td></tr>
</table>
<p><input type="submit" value="Apply"> <input type="button" value="Cancel &amp; Return" onclick="location.href='rmonlite_histctrl_overview.htm'"></p>
</form>
<script>
function histCheck(form) {
  if (form.input_interval.disabled) return true;
  var v = form.input_interval.value;
  if (!/^[0-9]+$/.test(v) || parseInt(v, 10) < 1 || parseInt(v, 10) > <!--#var sspvar_rmonhistctrl_tag_ssi 7 10000-->) {
    alert("Interval must be 1 - <!--#var sspvar_rmonhistctrl_tag_ssi 7 10000--> seconds!");
    return false;
  }
  if (!/^[A-Za-z0-9_.@-]{1,20}$/.test(form.input_owner.value)) {
    alert("Owner must be 1 - 20 characters (letters, digits, _ . @ -)!");
    return false;
  }
  return true;
}
</script>
</body>
</html>
