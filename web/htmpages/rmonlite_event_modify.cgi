<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>RMON Events</title>
<link rel="stylesheet" href="k7q_default.css">
</head>
<body>
<h2>RMON Events</h2>
<h3><!--#var sspvar_rmonevent_tag_ssi 5 56784--></h3>
<form name="event_form" method="post" action="rmonlite_event_modify.cgi" onsubmit="return eventCheck(this)">
<input type="hidden" name="ctrl_id" value="<!--#var sspvar_rmonevent_tag_ssi 0 56784-->">
<table class="form">
<tr><td>Description</td><td><input type="text" name="input_Desc" size="40" maxlength="127" value="<!--#var sspvar_rmonevent_tag_ssi 4 56784-->"></td></tr>
<tr><td>Type</td><td><input type="radio" name="input_type" value="1" <!--#var sspvar_rmonevent_tag_ssi 6 56784-->> None <input type="radio" name="input_type" value="2" <!--#var sspvar_rmonevent_tag_ssi 7 56784-->> Log <input type="radio" name="input_type" value="3" <!--#var sspvar_rmonevent_tag_ssi 8 56784-->> SNMP-Trap <input type="radio" name="input_type" value="4" <!--#var sspvar_rmonevent_tag_ssi 9 56784-->> Log and Trap</td></tr>
<tr><td>Community</td><td><input type="text" name="input_community" size="20" maxlength="127" <!--#var sspvar_rmonevent_tag_ssi 10 56784-->></td></tr>
<tr><td>Owner</td><td><input type="text" name="input_owner" size="20" maxlength="20" <!--#var sspvar_rmonevent_tag_ssi 11 56784-->></td></tr>
</table>
<p><input type="submit" value=" Create New Event "> <input type="button" value="Cancel &amp; Return" onclick="location.href='rmonlite_event_overview.htm'"></p>
</form>
<div style="display:none"><table id="event_list">
<!--#loop ssploop_rmonevent_tag_index--><tr><td><!--#var sspvar_rmonevent_tag_ssi 0 0--></td><td><!--#var sspvar_rmonevent_tag_ssi 12 0--></td></tr>
<!--#end--></table></div>
<script>
function eventCheck(form) {
  if (!/^[A-Za-z0-9_.@-]{1,20}$/.test(form.input_owner.value)) {
    alert("Owner must be 1 - 20 characters (letters, digits, _ . @ -)!");
    return false;
  }
  return true;
}
</script>
</body>
</html>
