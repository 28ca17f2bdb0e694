<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>RMON Alarm</title>
<link rel="stylesheet" href="k7q_default.css">
</head>
<body>
<h2>RMON Alarm</h2>
<h3><!--#var sspvar_rmonalarm_tag_ssi 12 56784--></h3>
<form name="alarm_form" method="post" action="rmonlite_alarm_modify.cgi" onsubmit="return alarmCheck(this)">
<input type="hidden" name="ctrl_id" value="<!--#var sspvar_rmonalarm_tag_ssi 13 56784-->">
<table class="form">
<tr><td>Interval (seconds)</td><td><input type="text" name="input_interval" size="8" value="<!--#var sspvar_rmonalarm_tag_ssi 7 56784-->"></td></tr>
<tr><td>Variable Interface</td><td><select name="sel_var_interface">
<option value="0">(Unassigned)</option>
<!--#loop ssploop_port_tag_range 0--><option value="<!--#var sspvar_rmonstat_tag_ssi 99 @0-->"><!--#var sspvar_rmonstat_tag_ssi 2 @0--></option>
<!--#end--></select></td></tr>
<tr><td>Variable</td><td><select name="sel_alarm_var">
<option value="0">(Unassigned)</option>
<option value="1">DropEvents</option>
<option value="2">Octects</option>
<option value="3">Packets</option>
<option value="4">BroadcastPkts</option>
<option value="5">MulticastPkts</option>
<option value="6">CRCAlignErrors</option>
<option value="7">UndersizePkts</option>
<option value="8">OversizePkts</option>
<option value="9">Fragments</option>
<option value="10">Jabbers</option>
<option value="11">Collisions</option>
<option value="12">Pkts64Octects</option>
<option value="13">Pkts65to127Octects</option>
<option value="14">Pkts128to255Octects</option>
<option value="15">Pkts256to511Octects</option>
<option value="16">Pkts512to1023Octects</option>
<option value="17">Pkts1024to1518Octects</option>
<option value="18">(other)</option>
</select></td></tr>
<tr><td>Sample Type</td><td><select name="sel_alarm_sample_type"><option value="1">Absolute</option><option value="2">Delta</option></select></td></tr>
<tr><td>Startup Alarm</td><td><select name="sel_alarm_startup"><option value="1">Rising</option><option value="2">Falling</option><option value="3">Rising/Falling</option></select></td></tr>
<tr><td>Rising Threshold</td><td><input type="text" name="input_alarm_rising_threshold" size="8" value="<!--#var sspvar_rmonalarm_tag_ssi 9 56784-->"></td></tr>
<tr><td>Falling Threshold</td><td><input type="text" name="input_alarm_falling_threshold" size="8" value="<!--#var sspvar_rmonalarm_tag_ssi 11 56784-->"></td></tr>
<tr><td>Rising Event</td><td><select name="sel_rising_event"><option value="0">0:None(Unassigned)</option>
<!--#loop ssploop_rmonevent_tag_index--><option value="<!--#var sspvar_rmonevent_tag_ssi 0 0-->"><!--#var sspvar_rmonevent_tag_ssi 0 0-->:<!--#var sspvar_rmonevent_tag_ssi 12 0-->(<!--#var sspvar_rmonevent_tag_ssi 3 0-->)</option>
<!--#end--></select></td></tr>
<tr><td>Falling Event</td><td><select name="sel_falling_event"><option value="0">0:None(Unassigned)</option>
<!--#loop ssploop_rmonevent_tag_index--><option value="<!--#var sspvar_rmonevent_tag_ssi 0 0-->"><!--#var sspvar_rmonevent_tag_ssi 0 0-->:<!--#var sspvar_rmonevent_tag_ssi 12 0-->(<!--#var sspvar_rmonevent_tag_ssi 3 0-->)</option>
<!--#end--></select></td></tr>
<tr><td>Owner</td><td><input type="text" name="input_owner" size="20" maxlength="20" <!--#var sspvar_rmonalarm_tag_ssi 14 56784-->></td></tr>
</table>
<p><input type="submit" value=" Create New Alarm "> <input type="button" value="Cancel &amp; Return" onclick="location.href='rmonlite_alarm_overview.htm'"></p>
</form>
<div style="display:none"><table id="alarm_list">
<!--#loop ssploop_rmonalarm_tag_index--><tr><td><!--#var sspvar_rmonalarm_tag_ssi 13 0--></td><td><!--#var sspvar_rmonalarm_tag_ssi 15 0--></td></tr>
<!--#end--></table></div>
<script>
var f = document.alarm_form;
f.sel_var_interface.value = "<!--#var sspvar_rmonalarm_tag_ssi 0 56784-->";
f.sel_alarm_var.value = "<!--#var sspvar_rmonalarm_tag_ssi 1 56784-->";
f.sel_alarm_sample_type.value = "<!--#var sspvar_rmonalarm_tag_ssi 2 56784-->";
f.sel_alarm_startup.value = "<!--#var sspvar_rmonalarm_tag_ssi 3 56784-->";
f.sel_rising_event.value = "<!--#var sspvar_rmonalarm_tag_ssi 4 56784-->";
f.sel_falling_event.value = "<!--#var sspvar_rmonalarm_tag_ssi 5 56784-->";
if (f.sel_var_interface.selectedIndex < 0) f.sel_var_interface.value = "0";
if (f.sel_alarm_var.selectedIndex < 0) f.sel_alarm_var.value = "0";
if (f.sel_rising_event.selectedIndex < 0) f.sel_rising_event.value = "0";
if (f.sel_falling_event.selectedIndex < 0) f.sel_falling_event.value = "0";
function inRange(text, low, high) {
  if (!/^[0-9]+$/.test(text)) return false;
  var v = parseInt(text, 10);
  return v >= low && v <= high;
}
function alarmCheck(form) {
  if (!inRange(form.input_interval.value, 0, <!--#var sspvar_rmonalarm_tag_ssi 6 56784-->)) {
    alert("Interval must be 0 - <!--#var sspvar_rmonalarm_tag_ssi 6 56784--> seconds!");
    return false;
  }
  if (!inRange(form.input_alarm_rising_threshold.value, 0, <!--#var sspvar_rmonalarm_tag_ssi 8 56784-->) ||
      !inRange(form.input_alarm_falling_threshold.value, 0, <!--#var sspvar_rmonalarm_tag_ssi 10 56784-->)) {
    alert("Threshold must be 0 - <!--#var sspvar_rmonalarm_tag_ssi 8 56784-->!");
    return false;
  }
  if (!/^[A-Za-z0-9_.@-]{1,20}$/.test(form.input_owner.value)) {
    alert("Owner must be 1 - 20 characters (letters, digits, _ . @ -)!");
    return false;
  }
  if (form.sel_var_interface.value == "0" || form.sel_alarm_var.value == "0") {
    if (!confirm("Variable interface or variable is unassigned. Save without them?")) return false;
    form.sel_var_interface.value = "0";
    form.sel_alarm_var.value = "0";
  }
  return true;
}
</script>
</body>
</html>
