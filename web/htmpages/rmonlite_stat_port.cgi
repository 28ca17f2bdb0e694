<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>RMON Statistics</title>
<link rel="stylesheet" href="k7q_default.css">
</head>
<body>
<h2>RMON Statistics</h2>
<h3>Port <!--#var sspvar_rmonstat_tag_ssi 2 10000--> - <!--#var sspvar_rmonstat_tag_ssi 1 10000--></FONT></h3>
<form name="entry_set" method="post" action="rmonlite_stat_port.cgi">
<input type="hidden" name="port_id" value="<!--#var sspvar_rmonstat_tag_ssi 3 10000-->">
<input type="hidden" name="set_row_sts" value="<!--#var sspvar_rmonstat_tag_action 0-->">
<p><input type="button" name="toggle" value=<!--#var sspvar_rmonstat_tag_ssi 4 10000--> onclick="rowAction(this.value == 'Enable' ? <!--#var sspvar_rmonstat_tag_action 1--> : <!--#var sspvar_rmonstat_tag_action 2-->)">
<input type="button" name="clear" value="Clear Counter" <!--#var sspvar_rmonstat_tag_ssi 5 10000--> onclick="rowAction(<!--#var sspvar_rmonstat_tag_action 3-->)">
<input type="button" name="refresh" value="Refresh" <!--#var sspvar_rmonstat_tag_ssi 5 10000--> onclick="rowAction(<!--#var sspvar_rmonstat_tag_action 0-->)">
<input type="button" value="Cancel &amp; Return" onclick="location.href='rmonlite_stat_overview.htm'"></p>
</form>
<table class="list" border="1" id="counters">
<tr><td>Drop Events</td><td><!--#var sspvar_rmonstat_tag_ssi 6 10000--></td></tr>
<tr><td>Octets</td><td><!--#var sspvar_rmonstat_tag_ssi 7 10000--></td></tr>
<tr><td>Packets</td><td><!--#var sspvar_rmonstat_tag_ssi 8 10000--></td></tr>
<tr><td>Broadcast Packets</td><td><!--#var sspvar_rmonstat_tag_ssi 9 10000--></td></tr>
<tr><td>Multicast Packets</td><td><!--#var sspvar_rmonstat_tag_ssi 10 10000--></td></tr>
<tr><td>CRC Align Errors</td><td><!--#var sspvar_rmonstat_tag_ssi 11 10000--></td></tr>
<tr><td>Undersize Packets</td><td><!--#var sspvar_rmonstat_tag_ssi 12 10000--></td></tr>
<tr><td>Oversize Packets</td><td><!--#var sspvar_rmonstat_tag_ssi 13 10000--></td></tr>
<tr><td>Fragments</td><td><!--#var sspvar_rmonstat_tag_ssi 14 10000--></td></tr>
<tr><td>Jabbers</td><td><!--#var sspvar_rmonstat_tag_ssi 15 10000--></td></tr>
<tr><td>Collisions</td><td><!--#var sspvar_rmonstat_tag_ssi 16 10000--></td></tr>
<tr><td>64 Bytes Frames</td><td><!--#var sspvar_rmonstat_tag_ssi 17 10000--></td></tr>
<tr><td>65-127 Bytes Frames</td><td><!--#var sspvar_rmonstat_tag_ssi 18 10000--></td></tr>
<tr><td>128-255 Bytes Frames</td><td><!--#var sspvar_rmonstat_tag_ssi 19 10000--></td></tr>
<tr><td>256-511 Bytes Frames</td><td><!--#var sspvar_rmonstat_tag_ssi 20 10000--></td></tr>
<tr><td>512-1023 Bytes Frames</td><td><!--#var sspvar_rmonstat_tag_ssi 21 10000--></td></tr>
<tr><td>1024-1518 Bytes Frames</td><td><!--#var sspvar_rmonstat_tag_ssi 22 10000--></td></tr>
</table>
<script>
function rowAction(action) {
  document.entry_set.set_row_sts.value = action;
  document.entry_set.submit();
}
</script>
</body>
</html>
